#pragma once
// A worksheet in the BIFF2 format (the record format of the earliest .xls files), written front
// to back in one pass: a beginning-of-file record, one record per setting or cell, an
// end-of-file record. Every record: number (16 bits), length (16 bits), data; little-endian.
//
// The file is written through a FileReplacement: it takes the target's place only when it is
// closed complete, so an export that fails half-way never replaces a previous file.
#include <cstdint>
#include <string>
#include <variant>

#include "core/FileIO.h"

namespace kelvra {

// A cell's value as the caller has it: a text, or a number.
using CellValue = std::variant<std::string, double>;

class CExcelFile {
public:
    // Result codes of the operations (0: success).
    static constexpr int16_t kOverflow = 6;
    static constexpr int16_t kTypeMismatch = 13;
    static constexpr int16_t kNoFile = 52;
    static constexpr int16_t kWriteError = 57;

    enum Margin : int32_t { LeftMargin = 0x26, RightMargin = 0x27, TopMargin = 0x28, BottomMargin = 0x29 };

    CExcelFile();
    ~CExcelFile();  // closes an open file, end-of-file record included
    CExcelFile(const CExcelFile&) = delete;
    CExcelFile& operator=(const CExcelFile&) = delete;

    int16_t CreateFile(const std::string& FileName);  // -1 when a file is open already
    int16_t CloseFile();
    // Gives up an open file: nothing replaces the target.
    void Discard();
    bool IsOpen() const;
    // Why the file could not be made or written ("" when it was not the file), after a failure.
    const std::string& LastError() const { return m_lastError; }

    // ValueType 0: a 16-bit whole number, 1: a number, 2: a text (at most 255 characters; the
    // bytes Windows-1252 leaves undefined are written as "?").
    // Other types write nothing and succeed. lrow and lcol are 1-based (1 to 65536).
    int16_t WriteValue(int16_t ValueType, uint8_t CellFontUsed, uint8_t Alignment, uint8_t HiddenLocked, int32_t lrow,
                       int32_t lcol, const CellValue& value);
    int16_t SetMargin(int32_t Margin, double MarginValue);
    int16_t SetColumnWidth(uint8_t FirstColumn, uint8_t LastColumn, int16_t WidthValue);
    int16_t SetFont(const std::string& FontName, int16_t FontHeight, int32_t FontFormat);
    int16_t SetHeader(const std::string& HeaderText);
    int16_t SetFooter(const std::string& FooterText);
    int16_t SetFilePassword(const std::string& PasswordText);
    // Settings: their errors are swallowed.
    void PrintGridLines(bool value);
    void ProtectSpreadsheet(bool value);

private:
    int16_t Put(const std::string& record);
    FileReplacement m_file;
    std::string m_buffer;  // records wait here and go out in large blocks
    std::string m_lastError;
};

}  // namespace kelvra
