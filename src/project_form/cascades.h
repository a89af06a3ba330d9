#pragma once
// The cascading rows of the two detail pages (page 1: basic theory and soft
// science, page 2: applied technology): a first-level choice decides what
// stands beside it (a second-level list, a free-text box, the partner list,
// the reason row, the open income boxes). Each handler sets its row from the
// current texts alone; it runs whenever its list's choice changes, by the
// user or by code, and the edit window's load relies on that. The entry
// window moves the focus into a revealed free-text box; the edit window never
// moves the focus. A hidden box keeps its text, a hidden list its entries and
// choice; only an emptied list loses its choice.
//
// The unit-nature row's handler is ProjectWindow::cboDanweishuxing1_Click.

#include <QStringList>

#include <span>

class QCheckBox;

namespace qolva::project_form {

class ProjectWindow;

// The basic page's application state decides the five reason boxes: only
// "未应用" leaves them usable; any other state unticks and disables them.
void applyNonUseReasonRule(const QString &state, std::span<QCheckBox *const> boxes);

// Connects the handlers below to their lists' choice changes.
void installDetailCascades(ProjectWindow &w);

// "成果体现形式": the free-text box for "其他" (page 1) / "其他应用技术" (page 2).
void cboChengguotixianxingshi1_Click(ProjectWindow &w, int page);
// "研究形式": the free-text box for "其他", the partner list for "合作研究".
void cboYanjiuxingshi1_Click(ProjectWindow &w, int page);
// "课题来源": the basic page's task source Combo3 follows; "国家科技计划"
// offers the national programmes, "其他" the free-text box.
void cboKetilaiyuan1_Click(ProjectWindow &w, int page);
// The national programme: "其他" shows the free-text box.
void cboKetilaiyuan2_Click(ProjectWindow &w, int page);
// "应用状态" (page 2): kept in agreement with the basic page's Combo7; shows the
// reason row for "未应用" and "应用后停用".
void cbo2yingyongzhuangtai_Click(ProjectWindow &w);
// "未应用或停用原因" (page 2): ticks the basic page's reason box at the
// reason's position, clears the other four, and offers the reason's details.
void cbo2Weiyingyonghuotingyongyuanyin1_Click(ProjectWindow &w);
// "转化方式" (page 2): opens the income boxes of the mode's group and closes
// the others (disabled, grey, "0"); "未转化" closes all ten.
void cbo2zhuanhuafangshi1_Click(ProjectWindow &w);

// The names of page 2's income boxes of one group: 0 self-conversion (5
// boxes), 1 cooperation (2), 2 transfer and licensing (3); empty otherwise.
QStringList incomeBoxNames(int group);

} // namespace qolva::project_form
