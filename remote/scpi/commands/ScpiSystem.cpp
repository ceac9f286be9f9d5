// Identification, system and factory commands.
#include "remote/scpi/commands/ScpiContext.h"

#include "core/HWinfoStore.h"
#include "platform/GuiThread.h"
#include "remote/scpi/ScpiLog.h"
#include "remote/scpi/worker/ScpiHost.h"
#include "remote/scpi/worker/scpi_comm.h"

#include <QString>

#include <cstdio>

namespace {

QString SysInfoLine(scpi_t* context, int i) {
    scpi_comm* comm = ScpiComm(context);
    if (!comm) return {};
    return GuiThread::Call([&] { return comm->host()->SysInfoLine(i); }, QString());
}

scpi_result_t SCPI_IdnQ(scpi_t* context) {
    const QByteArray line = SysInfoLine(context, 0).toLocal8Bit();
    char text[512];
    const int n = std::snprintf(text, sizeof text, "%s,%s,%s,%s", kScpiManufacturer, line.constData(),
                                ScpiSerialText(), kScpiVersion);
    SCPI_ResultCharacters(context, text, size_t(std::min<int>(n, int(sizeof text) - 1)));
    return SCPI_RES_OK;
}

}  // namespace

const std::vector<scpi_command_t>& ScpiSystemRows() {
    static const std::vector<scpi_command_t> rows = {
        {"*IDN?", SCPI_IdnQ, 0},
    };
    return rows;
}

int SetConfig(scpi_t* context, const char* data, int size) {
    SCPI_LOG("scpi-INFO", "set system config:%d\r\n", size);
    if (!data || size != 2140) {
        SCPI_ErrorPush(context, SCPI_ERROR_PARAMETER_NOT_ALLOWED);
        SCPI_LOG("scpi-ERRO", "config image %p of %d bytes refused\r\n", static_cast<const void*>(data), size);
        return -1;
    }
    const bool taken = GuiThread::Call(
        [&] { return LoadSysParamData(reinterpret_cast<const unsigned char*>(data), size, false); }, false);
    if (!taken) SCPI_ErrorPush(context, SCPI_ERROR_ILLEGAL_PARAMETER_VALUE);
    return 1;
}
