#pragma once

#include "app/report/ReportView.h"

namespace bootwell::test {

// A view for runs whose report a test reads from the outcome alone.
class SilentView : public ReportView {
public:
    void ShowResult(std::string_view, bool) override {}
    void ShowProgress(std::string_view) override {}
};

}  // namespace bootwell::test
