/*
 * Tests for StreamView, which copies a growing report to one stream and keeps a single overwritten
 * progress line on another. ShowResult is given the whole report each time and writes only the
 * part not yet written, with "\r\n" turned into "\n". If the text does not extend what was
 * written, it is written from its start. Each progress update begins with "\r" and is padded or
 * cleared with spaces. The line is cut to the width the column callback gives at that moment.
 */
#include "app/report/StreamView.h"

#include "app/texts/LocalText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace bootwell {
namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// std::tmpfile's file is removed when it is closed, and the unique_ptr closes it through
// std::fclose as the test ends.
File TemporaryFile() { return File(std::tmpfile(), &std::fclose); }

std::string Contents(std::FILE* file)
{
    // The flush pushes the view's buffered writes into the file before it is read. The rewind
    // moves to the start and clears the end-of-file flag the view's writes left.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    // Reads byte by byte up to EOF, so a stream the view never wrote to gives "".
    for (int c = 0; (c = std::fgetc(file)) != EOF;) {
        text += static_cast<char>(c);
    }
    return text;
}

TEST(StreamView, WritesEachNewPartOfTheReportWithPlainLineEnds)
{
    const File report = TemporaryFile();
    StreamView view(report.get(), nullptr);

    view.ShowResult("Bootwell starting......\r\n\r\n", true);
    view.ShowResult("Bootwell starting......\r\n\r\nThe domain example.com has existed.\r\n", false);
    view.ShowProgress("Waiting for SMTP at 127.0.0.1:25, 3 s of 120");
    // A new report starts from its beginning.
    view.ShowResult("Bootwell starting......\r\n", true);

    EXPECT_EQ(Contents(report.get()),
              "Bootwell starting......\n\nThe domain example.com has existed.\nBootwell starting......\n");
}

TEST(StreamView, OverwritesOneProgressLineAndClearsItBeforeTheReportGoesOn)
{
    const File report = TemporaryFile();
    const File progress = TemporaryFile();
    StreamView view(report.get(), progress.get());

    view.ShowResult("SMTP port: 25\r\n", false);
    view.ShowProgress("Waiting for SMTP at 127.0.0.1:25, 1 s of 120");
    view.ShowProgress("Waiting for SMTP at 127.0.0.1:25, 2 s of 120");
    view.ShowProgress("Waiting, 3 s");
    view.ShowResult("SMTP port: 25\r\nConnect SMTP server failure!\r\n\r\n", true);
    view.ShowProgress("Waiting for POP3 at 127.0.0.1:110, 4 s of 120");
    view.ShowProgress({});
    // The line is already clear, so this second empty update writes nothing.
    view.ShowProgress({});

    EXPECT_EQ(Contents(report.get()), "SMTP port: 25\nConnect SMTP server failure!\n\n");
    EXPECT_EQ(Contents(progress.get()),
              "\rWaiting for SMTP at 127.0.0.1:25, 1 s of 120"
              "\rWaiting for SMTP at 127.0.0.1:25, 2 s of 120"
              "\rWaiting, 3 s" +
                  std::string(32, ' ') + "\r" + std::string(12, ' ') +
                  "\r"
                  "\rWaiting for POP3 at 127.0.0.1:110, 4 s of 120"
                  "\r" +
                  std::string(45, ' ') + "\r");
}

// In a narrow terminal each update still overwrites the one line: it is
// cut short of the last column, as wide as the terminal is at the time.
TEST(StreamView, ProgressLineFitsTheTerminalsWidth)
{
    const File progress = TemporaryFile();
    std::size_t columns = 20;
    StreamView view(nullptr, progress.get(), [&columns] { return columns; });

    // With 20 columns the update is cut to 19 characters, "Waiting for SMTP at", so it never
    // reaches the last column.
    view.ShowProgress("Waiting for SMTP at 127.0.0.1:25, 1 s of 120");
    // The cut counts characters, not bytes. It keeps 19 characters, so the two-byte sequences stay
    // whole.
    view.ShowProgress("Warte auf SMTP \xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc 2 s");  // 19 characters in 24 bytes
    columns = 12;
    view.ShowProgress("Waiting for SMTP at 127.0.0.1:25, 3 s of 120");
    view.ShowProgress({});

    // A file gets it in the local encoding (Windows' code page).
    EXPECT_EQ(Contents(progress.get()), LocalText("\rWaiting for SMTP at"
                                                  "\rWarte auf SMTP \xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc"
                                                  "\rWaiting for"
                                                  "\r" +
                                                  std::string(11, ' ') + "\r"));
}

}  // namespace
}  // namespace bootwell
