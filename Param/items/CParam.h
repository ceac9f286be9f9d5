#pragma once
#include "Param/texts/CLan.h"
#include "Param/screen/SoftKeyColumn.h"
#include "Param/menu/KBD_KEY.h"
#include "Param/menu/MenuType.h"
#include "Param/menu/RunInfo.h"
#include "core/record/CH_Num.h"
#include "core/record/UintType.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class CData;
class MyLineEdit;
class QPaintDevice;
class QPainter;
class QWidget;

// Channel of an item made without arguments.
constexpr CH_Num CH_NONE = CH_Num(101);

// Root of every soft-key menu item, value editor, directory and function
// group. A node carries its texts, its soft-key cell and value-field row, its
// kind, the int holding its selection, its channel and the menu it returns to.
class CParam {
public:
    // Part of a soft-key cell a caption goes into; a cell number (0 or more)
    // may be passed instead and stands for that whole cell.
    enum MenuArea { AREA_CELL = -3, AREA_UPPER = -2, AREA_LOWER = -1 };

    CParam(CH_Num ch, const _MenuTEXT* text);
    CParam();

    // The virtual operations, in the order every class tree relies on.
    virtual ~CParam();
    virtual bool IsNuLL();
    virtual bool IsDir();
    virtual bool IsMenuTypeContain(MenuType m);
    virtual bool IsDirMemu();
    virtual bool IsRetrue();
    virtual bool IsTop();
    virtual bool IsDoubleLine();
    virtual bool IsMenu();
    virtual bool IsTDF();
    virtual bool IsMulFloat();
    virtual void init();
    virtual void release();
    virtual bool IsNumber();
    virtual RUN_INFO SetValueAndUint(UintType type, double value) = 0;
    virtual int enter(int flag);
    virtual RUN_INFO GetDispMode(UintType& type) = 0;
    virtual RUN_INFO ChangeValue(int step) = 0;
    virtual RUN_INFO SetValue(char* text) = 0;
    virtual RUN_INFO SetValue(int value) = 0;
    virtual RUN_INFO SetValue(double value) = 0;
    virtual RUN_INFO GetValue(int& value) = 0;
    virtual RUN_INFO GetValue(double& value) = 0;
    virtual int IntValue();
    virtual double DoubleValue();
    virtual RUN_INFO CheckRange() = 0;
    virtual RUN_INFO CheckRange(double& value) = 0;
    virtual RUN_INFO CheckRange(int& value) = 0;
    virtual RUN_INFO Execute() = 0;
    virtual RUN_INFO Onkey(KBD_KEY key, int count) = 0;
    virtual void ShowTitle(QWidget* widget);
    // The menu title: text centred in the title box, white, in the widget's
    // font at the size and weight 87, condensed when it is too wide.
    static void DrawTitle(QWidget* widget, const char* text, int points);
    virtual void ShowName(QWidget* widget, int n, QColor color, CParam::MenuArea area, QString text = QString());
    virtual void ShowPage(QWidget* widget);
    virtual void ShowSubMenu(QWidget* widget, int n, QColor color);
    virtual bool ShowMenu(QWidget* widget, int n, QColor color);
    virtual RUN_INFO Add(CParam* item, int row) = 0;
    virtual void SetID(int cell, int row);
    virtual int ShowParam(MyLineEdit* field, int focused, const char* label) = 0;
    virtual int ShowParam(QPainter* painter, QRect& rect, int flags, const char* text);
    virtual QString GetParamStr() = 0;
    virtual CData* GetData() = 0;
    virtual const char* GetName();
    virtual const char** GetpName();
    virtual const char* GetAlias();
    virtual const char* GetHelp();
    virtual CParam* operator[](int i);
    virtual int Size();
    virtual int Sel();
    virtual void DrawIndicator(QPaintDevice* device);
    virtual void Sel(int i);
    virtual void LoadArbData();
    virtual CParam* GetMember(int i);

    CH_Num CH() const { return m_ch; }
    void SetMenuType(MenuTypes type) { m_type = type; }
    MenuTypes GetMenuType() const { return m_type; }
    void EnSelectedProcess(bool on) { m_selectedProcess = on; }
    bool EnSelectedProcess() const { return m_selectedProcess; }
    int CellID() const { return m_cell; }
    int RowID() const { return m_row; }
    CParam* Parent() const { return m_parent; }
    // The setting that holds the selection (a choice's entry, a menu's
    // current item); null for an item without one.
    int* SelectionField() const { return m_sel; }

    bool OpenSub(bool open);
    bool IsOpenMenu(CParam* p);
    bool IsSelectIndex(int i);
    bool IsFocus(CParam* p);
    void SetFocusObj(CParam* p);
    // Output load (ohms) of the item's channel, kept by its channel characteristics.
    double GetLoad();
    void SetLoad(double ohm);

    // Digit-group separator of number texts: ',' or, by the setting, ' '.
    static char Separator();
    // The text shortened in the middle to a pixel width, a '*' in the gap.
    static QString DelStrMid(QString text, QFont font, int width);
    static QRect MenuRect(int cell, CParam::MenuArea area, int percent);
    // The font a soft key's caption is drawn in: the window's, condensed as
    // far as the caption needs to keep its gap to the button's frame.
    static QFont CaptionFont(const QFont& window, const QString& caption);

    // The item with the input focus.
    static CParam* ActiveParam;

protected:
    // The stored selection, reset to 0 and written back when outside
    // [0, count): a value from an old or foreign settings file falls back to
    // the first entry.
    int CheckedSel(int count) {
        if (*m_sel < 0 || *m_sel >= count) *m_sel = 0;
        return *m_sel;
    }

    bool m_selectedProcess = false;
    const _MenuTEXT* m_text = nullptr;
    int m_cell = -1;
    int m_row = -1;
    MenuTypes m_type = MT_ITEM;
    int* m_sel = nullptr;
    CH_Num m_ch = CH_NONE;
    CParam* m_parent;
};

