#pragma once

class report_document;

// The preview window is a form; the program installs it at start, tests
// install a recorder. Without one, a preview shows nothing and says so.
class report_previewer {
  public:
    virtual ~report_previewer() = default;
    virtual void preview(const report_document& doc) = 0;
};

void install_report_previewer(report_previewer* previewer);
// Shows the document; false when no preview is installed.
bool preview_report(const report_document& doc);
