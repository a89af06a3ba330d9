#pragma once
// A small window choosing one year from a list: a prompt, a pick-only list,
// "确定" and "取消". It disables its owner (the main window) while it is
// open and enables it again when it closes.

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace qolva::exchange {

class YearChooserWindow : public QWidget {
    Q_OBJECT
public:
    YearChooserWindow(const char *objectName, const QString &prompt, QWidget *owner);

    QLabel *Label1 = nullptr;
    QComboBox *Combo1 = nullptr;
    QPushButton *Command1 = nullptr; // 确定
    QPushButton *Command2 = nullptr; // 取消: closes

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QPointer<QWidget> m_owner;
};

} // namespace qolva::exchange
