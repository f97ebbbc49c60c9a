/*
 * Joins fixed header lines with the caller's declaration, manufacturer and body into the text of
 * one minimal PPD.
 */
#include "tests/support/mini_ppd.h"

namespace testsupport {

std::string MiniPPD(const std::string& declaration, const std::string& body, const std::string& manufacturer)
{
    // No line end is added after `declaration` or `body`, so each must bring its own.
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n" +
           declaration + "*PCFileName: \"TEST.PPD\"\n*Manufacturer: \"" + manufacturer +
           "\"\n*Product: \"(Test)\"\n*ModelName: \"Test\"\n*ShortNickName: \"Test\"\n*NickName: \"Test\"\n"
           "*PSVersion: \"(3010.000) 0\"\n"
           "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4/A4: \"\"\n*CloseUI: *PageSize\n" +
           body;
}

} // namespace testsupport
