/*
 * Returns two constant Qt style sheets, one dark and one light, that choose widgets by type,
 * object name and the dynamic property "role". A rule takes effect only where the name or property
 * on the widget matches the text here exactly, so a rename has to be made on both sides;
 * PreferencesViewController, for one, sets "preferencesPanel", "panelToolbar" and the roles
 * "heading" and "note". A sheet set on a window also reaches its child widgets.
 */
#include "shell/PanelStyle.h"

namespace lumora {

QString PanelStyle::darkWindowStyleSheet()
{
    // Rules of equal weight are settled by order, the later one winning: a button both hovered and
    // pressed gets the #222 background of the pressed rule but keeps the #777 border of the hover
    // rule.
    return QStringLiteral(R"(
#videoWindow { background: #1e1e1e; }
#videoTitle { color: white; font-size: 15px; font-weight: bold; }
#panelBar {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a4a4a, stop:1 #2c2c2c);
    border-top: 1px solid #1a1a1a;
}
#panelBar QToolButton {
    color: white; background: transparent; border: 1px solid transparent; border-radius: 4px;
    padding: 3px 8px; font-weight: bold;
}
#panelBar QToolButton:hover { border-color: #777; background: #555; }
#panelBar QToolButton:pressed { background: #222; }
#panelBar QToolButton:focus { border-color: #3b7bd4; }
#panelBar QToolButton:disabled { color: #777; }
)");
}

QString PanelStyle::lightPanelStyleSheet()
{
    // The link rules have to stay below the plain push button rules. QPushButton:hover and
    // QPushButton[role="link"] weigh the same, so a hovered link stays transparent only because
    // its rule comes later.
    return QStringLiteral(R"(
#preferencesPanel, #aboutWindow {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e4e4e4, stop:1 #c4c4c4);
}
#panelToolbar {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a4a4a, stop:1 #2c2c2c);
    border-bottom: 1px solid #1a1a1a;
}
#panelToolbar QToolButton {
    color: #dddddd; background: transparent; border: 1px solid transparent; border-radius: 4px;
    padding: 3px 10px; font-weight: bold;
}
#panelToolbar QToolButton:checked { color: white; background: #222; border-color: #555; }
#panelToolbar QToolButton:hover { border-color: #777; }
#panelToolbar QToolButton:focus { border-color: #3b7bd4; }
QLabel { color: #333333; }
QLabel[role="heading"] { color: #333333; font-size: 13px; font-weight: bold; }
QLabel[role="title"] { color: #333333; font-size: 24px; font-weight: bold; }
QLabel[role="note"] { color: #555555; font-size: 11px; }
QPushButton {
    color: #222222; background: #f4f4f4; border: 1px solid #8a8a8a; border-radius: 4px;
    padding: 4px 12px;
}
QPushButton:hover { background: #ffffff; }
QPushButton:pressed { background: #d8d8d8; }
QPushButton:focus { border-color: #3b7bd4; }
QPushButton:disabled { color: #8a8a8a; background: #e0e0e0; border-color: #b0b0b0; }
QPushButton[role="link"] {
    color: #1F4FA0; background: transparent; border: 1px solid transparent; padding: 2px 4px;
    text-align: left;
}
QPushButton[role="link"]:hover { text-decoration: underline; }
QPushButton[role="link"]:focus { border-color: #3b7bd4; }
QComboBox {
    color: #222222; background: white; border: 1px solid #8a8a8a; border-radius: 4px; padding: 3px 8px;
}
QComboBox:focus { border-color: #3b7bd4; }
)");
}

} // namespace lumora
