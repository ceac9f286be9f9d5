/*
 * Resets the global state that menu items share before each test, and clears most of it again
 * afterwards. SetUp empties the line list before it installs the message handler, and TearDown
 * puts the earlier handler back first. The handler is a plain function pointer without an object,
 * so captured lines go to a static list that Logged searches. Text and Short write straight into
 * the text map and return the records that read it.
 */
#pragma once
// Clean menu state for item tests: zeroed settings record, no active menu or
// focus, empty text store, captured diagnostics.
#include "Param/texts/CLan.h"
#include "Param/items/CParam.h"
#include "Param/menu/MenuRegistry.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfo.h"

#include <QtGlobal>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class ItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&HWinfo, 0, sizeof HWinfo);
        MenuRegistry::SetActiveMenu(nullptr);
        CParam::ActiveParam = nullptr;
        CLan::ClearLanMap(LanMemMap, LanMapCount);
        Lines().clear();
        previous_ = qInstallMessageHandler(Capture);
    }
    void TearDown() override {
        qInstallMessageHandler(previous_);
        MenuRegistry::SetActiveMenu(nullptr);
        CParam::ActiveParam = nullptr;
        CLan::ClearLanMap(LanMemMap, LanMapCount);
    }

    // Sets the name and alias of menu text i and returns its record.
    static const _MenuTEXT* Text(int i, const char* name, const char* alias = "") {
        // Menu texts follow the short ones, three slots each, so i = 2 uses LanShortCount + 6 and
        // + 7; the help slot is left alone. The map stores the pointer, so the text must outlive
        // its use.
        LanMemMap[LanShortCount + 3 * i] = name;
        LanMemMap[LanShortCount + 3 * i + 1] = alias;
        return CLan::MStr(MSTR_INDEX(i));
    }
    static const char** Short(int i, const char* text) {
        LanMemMap[i] = text;
        return CLan::TStr(LAN_INDEX(i));
    }

    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool Logged(const std::string& line) {
        // The whole line has to match, not a part of it.
        for (const std::string& l : Lines())
            if (l == line) return true;
        return false;
    }

private:
    static void Capture(QtMsgType, const QMessageLogContext&, const QString& msg) {
        Lines().push_back(msg.toStdString());
    }
    QtMessageHandler previous_ = nullptr;
};
