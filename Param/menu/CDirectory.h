#pragma once
#include "Param/items/CParam.h"

#include <QVector>

class CMyLineEdit;

// A menu of child items shown six to a page in the soft-key column, and the
// key dispatcher of the menu tree: for every key it selects, opens, toggles
// or edits a child, moves the selection, turns the page, opens the numeric
// input or a pop-up list, or goes back to its parent menu; afterwards it
// shows the key's error, or else its own range check's, in a message box.
// Children are held, not owned.
class CDirectory : public CParam {
public:
    CDirectory(CH_Num ch, const _MenuTEXT* text, MenuTypes type, int* selection);
    ~CDirectory() override;

    // Added after the operations of CParam, in this order.
    virtual int HideAllLE(CMyLineEdit* fields);
    virtual int SetLineEdit(CMyLineEdit* fields);
    virtual RUN_INFO PopInputDialog(KBD_KEY key);
    virtual void SetParentMenu(CParam* menu);

    void init() override;
    void release() override;
    bool IsNumber() override;
    RUN_INFO SetValueAndUint(UintType type, double value) override;
    int enter(int open) override;
    RUN_INFO GetDispMode(UintType& type) override;
    RUN_INFO ChangeValue(int step) override;
    RUN_INFO SetValue(char* text) override;
    RUN_INFO SetValue(int value) override;
    RUN_INFO SetValue(double value) override;
    RUN_INFO GetValue(int& value) override;
    RUN_INFO GetValue(double& value) override;
    RUN_INFO CheckRange() override;
    RUN_INFO CheckRange(double& value) override;
    RUN_INFO CheckRange(int& value) override;
    RUN_INFO Execute() override;
    RUN_INFO Onkey(KBD_KEY key, int n) override;
    void ShowName(QWidget* widget, int n, QColor color, CParam::MenuArea area, QString text = QString()) override;
    void ShowPage(QWidget* widget) override;
    void ShowSubMenu(QWidget* widget, int n, QColor color) override;
    RUN_INFO Add(CParam* item, int row) override;
    void SetID(int cell, int row) override;
    int ShowParam(MyLineEdit* field, int focused, const char* label) override;
    int ShowParam(QPainter* painter, QRect& rect, int flags, const char* text) override;
    QString GetParamStr() override;
    CData* GetData() override;
    CParam* operator[](int i) override;
    int Size() override;
    CParam* GetMember(int i) override;

    // Frees the children and their children: for a tree its owner built
    // (children are held, not owned, otherwise).
    void DeleteChildren();

    RUN_INFO ShiftPosition(int step);
    void PopPrompt(RUN_INFO code);
    void InstallPopList(CDirectory* list);
    void activateCurItem();

    int PageStart() const { return m_pageStart; }
    CParam* ParentMenu() const { return m_parentMenu; }
    QVector<CParam*>& Children() { return m_children; }

    using CParam::Sel;

protected:
    // The selected child; null while the directory has no children.
    CParam* Cur();
    RUN_INFO SoftKey(KBD_KEY key);
    RUN_INFO BackKey();
    RUN_INFO KnobStep(KBD_KEY key, int step);
    void NextPage();
    void Bind(CParam* item);

    CParam* m_parentMenu = nullptr;
    int m_ownSel = 0;
    int m_pageStart = 0;
    QVector<CParam*> m_children;
};
