#pragma once
// The input rules of every text box of the project windows: key filters,
// length limits, number checks, focus notes, the funding totals and the
// derived patent counts.

namespace qolva::project_form {

class ProjectWindow;

// Installs the rules of the window's kind; the window calls it once, after
// its controls exist.
void installFieldRules(ProjectWindow &w);

// The funding totals of a page (0 basic theory, 1 applied technology), as
// leaving one of its boxes computes them.
void SumLocalFunding(ProjectWindow &w, int page);
void SumFunding(ProjectWindow &w, int page);
void CopyTotalToText12(ProjectWindow &w, int page);

} // namespace qolva::project_form
