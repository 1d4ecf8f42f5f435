// The generated pages: the blank page and text pages turned into HTML.
#pragma once

#include <string>
#include <string_view>

namespace viewer {

// One line of HTML titled "Blank".
const std::string& BlankPageHtml();

// The text's HTML form: LF to CR LF, then "&", '"', "<", ">" escaped, CR LF
// to "<BR>", each blank to " &nbsp;".
std::string ConvertTextToHtml(std::string_view text);

// The whole page for a text file: the converted text in its wrapper, titled
// with the file name, as text lines ended by CR LF.
std::string TextPageHtml(std::string_view fileName, std::string_view text);

}  // namespace viewer
