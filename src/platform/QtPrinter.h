#pragma once
// The printer on QPrinter: the system's default printer (CUPS on Linux, the system's spooler on
// Windows and macOS), or a PDF file with the same page metrics for the command line and tests.
// Page units are the printer's device pixels.
#include <QFont>
#include <memory>
#include <string>

#include "core/Platform.h"

class QPainter;
class QPrinter;

namespace kelvra {

class QtPrinter : public Printer {
public:
    QtPrinter();                                    // the default printer
    explicit QtPrinter(const std::string& pdfPath);  // a PDF file, A4
    ~QtPrinter() override;

    int PrinterCount() override;
    std::string DefaultPrinterName() override;
    bool BeginDocument(std::string& error) override;
    void SetFontSize(double points) override;
    double TextWidth(const std::string& text) override;
    double TextHeight(const std::string& text) override;
    double PrintableWidth() override;
    double PrintableHeight() override;
    bool PrintLine(const std::string& text, std::string& error) override;
    bool NewPage(std::string& error) override;
    bool EndDocument(std::string& error) override;

private:
    std::string m_pdfPath;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    QFont m_font;
    double m_y = 0;
};

}  // namespace kelvra
