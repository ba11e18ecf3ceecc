#pragma once
// Small projects for the tests, written as project files have them: a worksheet of one page holding the
// panels given.
#include <string>
#include <vector>

// A panel: its name, its class and its lines as the file has them inside the panel, without the panel's
// indent ("Top = 8"; a value of several lines as its lines follow: "ControlSourceClientEx = (",
// "  '[Listitems]'", ...).
struct TPanelText {
    std::string Name, Class;
    std::vector<std::string> Lines;
};

// A panel as a page of the file holds it, at the indent of the page's panels.
inline std::string PanelText(const TPanelText& Panel) {
    std::string text = "    object " + Panel.Name + ": " + Panel.Class + "\n";
    for (const std::string& line : Panel.Lines) text += "      " + line + "\n";
    return text + "    end\n";
}

// Sheet holds the worksheet's own lines, Page those of its page, each without its indent.
inline std::string WorksheetText(const std::vector<TPanelText>& Panels, const std::vector<std::string>& Sheet = {},
                                 const std::vector<std::string>& Page = {}) {
    std::string text = "object Worksheet: TQvPageControl\n";
    for (const std::string& line : Sheet) text += "  " + line + "\n";
    text += "  object Page1: TQvPanelTabPage\n";
    for (const std::string& line : Page) text += "    " + line + "\n";
    for (const TPanelText& panel : Panels) text += PanelText(panel);
    return text + "  end\nend\n";
}

// A worksheet whose one panel, Quit, quits the application whenever it is told to.
inline std::string QuitProject() { return WorksheetText({{"Quit", "THaltmark", {"QuitMethod = qumAlways"}}}); }
