// The amplitude unit over SCPI switches as the panel's unit key does: the
// amplitude keeps its value in the new unit and the channel's next refresh
// programs the same output.
#include "core/record/HWinfo.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"
#include "shell/tests/ScpiWindowFixture.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

struct Unit {
    const char* name;
    double of2Vpp;  // a sine of 2 Vpp into 50 ohm in this unit
};
const Unit kUnits[] = {{"VPP", 2.0}, {"DBM", 10.0}, {"VRMS", 0.7071068}};

struct Output {
    uint64_t range, fine;
};

class AmpUnitTest : public ScpiWindowTest {
protected:
    // A 2 Vpp sine at the load, shown in Vpp.
    void Reset(int load) {
        Send("CHAN1:LOAD " + std::to_string(load) + "\n");
        Send("CHAN1:BASE:AMPL 2\n");
    }
    Output Refreshed(const char* frequency) {
        Send(std::string("CHAN1:BASE:FREQ ") + frequency + "\n");
        return {board.sim().Peek(0, FpgaReg::Attenuator), board.sim().Peek(0, FpgaReg::VolAdjFine)};
    }
    double Amplitude() { return std::strtod(Send("CHAN1:BASE:AMPL?\n").c_str(), nullptr); }
};

TEST_F(AmpUnitTest, EveryUnitPairKeepsTheAmplitudeAndTheOutput) {
    for (const int load : {50, LOAD_HIGH_Z}) {
        for (const Unit& from : kUnits) {
            for (const Unit& to : kUnits) {
                if (&from == &to) continue;
                SCOPED_TRACE(std::to_string(load) + " ohm, " + from.name + " to " + to.name);
                // dBm takes the load to 50 ohm, as the panel's key does.
                const bool dbm = from.name == kUnits[1].name || to.name == kUnits[1].name;
                Reset(dbm ? 50 : load);
                const Output want = Refreshed("2000");

                Reset(load);
                Send(std::string("CHAN1:AMPL:UNIT ") + from.name + "\n");
                Send(std::string("CHAN1:AMPL:UNIT ") + to.name + "\n");
                EXPECT_EQ(Send("CHAN1:AMPL:UNIT?\n"), std::string(to.name) + "\r\n");
                EXPECT_NEAR(Amplitude(), to.of2Vpp, 1e-5);
                const Output got = Refreshed("2000");
                EXPECT_EQ(got.range, want.range) << "register " << FpgaReg::Attenuator;
                EXPECT_EQ(got.fine, want.fine) << "register " << FpgaReg::VolAdjFine;
                EXPECT_EQ(HWinfo.Ch[0].Load, dbm ? 50 : load);
                EXPECT_TRUE(ScpiErrors().empty());
            }
        }
    }
}

}  // namespace
