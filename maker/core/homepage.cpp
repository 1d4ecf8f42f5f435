/*
 * Builds the note that tells where to keep a saved start page and how to select it again, with
 * lines joined by CR LF.
 */
#include "maker/core/homepage.h"

#include "maker/core/startpage.h"

namespace maker {

QString StartPageUseMessage(const QString& sourceFolder) {
    return "If you have saved any start page and want to use that then\r\n"
           "keep the file in : \"" +
           WithTrailingSlash(sourceFolder) +
           "\"\r\n"
           "Click on \"Reload\" button, and finally\r\n"
           "select the file for Start Page, from this combobox again.";
}

}  // namespace maker
