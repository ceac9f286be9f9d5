// Digital-output, display and arbitrary-upload commands.
#include "remote/scpi/commands/ScpiContext.h"

#include "remote/scpi/ScpiLog.h"
#include "remote/scpi/worker/scpi_comm.h"
#include "remote/scpi/worker/scpi_thread.h"

#include <QBuffer>
#include <QImage>

namespace {

// Arms the next message as the wave of the header's channel.
scpi_result_t ArmWave(scpi_t* context, int kind) {
    int ch = 0;
    if (getCh(context, &ch) < 0) return SCPI_RES_ERR;
    Writech = ch;
    wfile_flag = kind;
    return SCPI_RES_OK;
}

scpi_result_t SCPI_WriteModARB(scpi_t* context) { return ArmWave(context, 2); }

scpi_result_t SCPI_WriteBaseARB(scpi_t* context) {
    SCPI_LOG("scpi-INFO", "into SCPI_WriteBaseARB:%s\r\n", context->buffer ? context->buffer : "");
    return ArmWave(context, 3);
}

scpi_result_t SCPI_GetChDisplayData(scpi_t* context) {
    scpi_comm* comm = ScpiComm(context);
    if (!comm) return SCPI_RES_ERR;
    QImage image;
    comm->emitPrintfscreen_sig(&image);
    // The panel's drawing colours are stored with red and blue swapped.
    image = image.rgbSwapped();
    QByteArray png;
    QBuffer out(&png);
    if (image.isNull() || !out.open(QIODevice::WriteOnly) || !image.save(&out, "png")) {
        SCPI_LOG("scpi-INFO", "save to png false\r\n");
        return SCPI_RES_ERR;
    }
    SCPI_LOG("scpi-INFO", "##### bytearray size:%d #####\n\r\r\n", int(png.size()));
    SCPI_ResultArbitraryBlock(context, png.constData(), size_t(png.size()));
    return SCPI_RES_OK;
}

}  // namespace

const std::vector<scpi_command_t>& ScpiDigitalRows() {
    static const std::vector<scpi_command_t> rows = {
        {"DISPlay:DATA?", SCPI_GetChDisplayData, 0},
        {"WARB#:MODulate", SCPI_WriteModARB, 0},
        {"WARB#:CARRier", SCPI_WriteBaseARB, 0},
    };
    return rows;
}

int SCPI_RecvDigitalData(scpi_t*, const char*, int) { return 1; }
