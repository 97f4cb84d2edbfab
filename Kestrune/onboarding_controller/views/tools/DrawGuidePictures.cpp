// Draws the pictures of the onboarding window's input-method guides, as PNG files: plain drawings
// of our own of the places where the user changes a setting for the voice tool (the input menu,
// the tools' voice-key settings, the Dock, WeChat's shortcuts and the system's Fn key), with the
// place to look at ringed. Each picture comes in a light and a dark variant, "<name>-light.png"
// and "<name>-dark.png", 600 × 340 points at twice that in pixels. The labels are those the
// tools show in Simplified Chinese; the guide captions them in English.
//
//     lumaro_draw_guide_pictures <output folder>
//
// scripts/draw_guide_pictures.sh builds and runs it into Kestrune/resources/Onboarding/.

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ViewKit/Style.h"
#include "ViewKit/Symbols.h"

namespace {

using lumaro::viewkit::FontWeight;

constexpr QSizeF kCanvas(600, 340);
constexpr double kScale = 2.0;

struct Theme {
  bool dark;
  QColor desktopTop;
  QColor desktopBottom;
  QColor menuBar;
  QColor window;
  QColor titleBar;
  QColor sidebar;
  QColor border;
  QColor separator;
  QColor text;
  QColor secondaryText;
  QColor control;
  QColor controlBorder;
  QColor selection;
  QColor selectedText;
  QColor toggleOff;
  QColor ring;
  QColor shadow;
};

const Theme kLight{false,
                   QColor(0xc9, 0xdc, 0xf2),
                   QColor(0xe8, 0xd9, 0xee),
                   QColor(0xf4, 0xf4, 0xf6, 0xe6),
                   QColor(0xf6, 0xf6, 0xf6),
                   QColor(0xe9, 0xe9, 0xeb),
                   QColor(0xee, 0xee, 0xf0),
                   QColor(0xc8, 0xc8, 0xcc),
                   QColor(0xdc, 0xdc, 0xe0),
                   QColor(0x1d, 0x1d, 0x1f),
                   QColor(0x6e, 0x6e, 0x73),
                   QColor(0xff, 0xff, 0xff),
                   QColor(0xc4, 0xc4, 0xc9),
                   QColor(0x2f, 0x7c, 0xf6),
                   QColor(0xff, 0xff, 0xff),
                   QColor(0xd9, 0xd9, 0xdd),
                   QColor(0xf2, 0x5c, 0x2a),
                   QColor(0, 0, 0, 40)};

const Theme kDark{true,
                  QColor(0x1b, 0x24, 0x3a),
                  QColor(0x2c, 0x1f, 0x38),
                  QColor(0x26, 0x26, 0x2a, 0xe6),
                  QColor(0x26, 0x26, 0x28),
                  QColor(0x32, 0x32, 0x35),
                  QColor(0x2c, 0x2c, 0x2f),
                  QColor(0x4a, 0x4a, 0x4e),
                  QColor(0x3c, 0x3c, 0x40),
                  QColor(0xec, 0xec, 0xee),
                  QColor(0x98, 0x98, 0x9e),
                  QColor(0x3a, 0x3a, 0x3d),
                  QColor(0x55, 0x55, 0x5a),
                  QColor(0x2a, 0x6f, 0xdc),
                  QColor(0xff, 0xff, 0xff),
                  QColor(0x4a, 0x4a, 0x4e),
                  QColor(0xff, 0x7a, 0x45),
                  QColor(0, 0, 0, 110)};

// ---- Small drawing helpers ----

QFont font(double size, FontWeight weight = FontWeight::regular) {
  return lumaro::viewkit::systemFont(size, weight);
}

double textWidth(const QString& line, double size) {
  return QFontMetricsF(font(size)).horizontalAdvance(line);
}

void text(QPainter& painter, const QRectF& box, const QString& line, double size, QColor color,
          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
          FontWeight weight = FontWeight::regular) {
  painter.setFont(font(size, weight));
  painter.setPen(color);
  lumaro::viewkit::drawTextLine(painter, box, alignment, line);
}

void symbol(QPainter& painter, std::string_view name, QPointF centre, double size, QColor color,
            FontWeight weight = FontWeight::medium) {
  const QSizeF box = lumaro::viewkit::symbolSize(name, size);
  lumaro::viewkit::drawSymbol(painter,
                              QRectF(centre - QPointF(box.width() / 2, box.height() / 2), box),
                              name, size, weight, color);
}

QPainterPath rounded(const QRectF& rect, double radius) {
  return lumaro::viewkit::continuousRoundedRect(rect, radius);
}

void desktop(QPainter& painter, const Theme& theme) {
  QLinearGradient sky(QPointF(0, 0), QPointF(kCanvas.width(), kCanvas.height()));
  sky.setColorAt(0, theme.desktopTop);
  sky.setColorAt(1, theme.desktopBottom);
  painter.fillRect(QRectF(QPointF(), kCanvas), sky);
}

// A soft shadow under a rounded shape: a few widening translucent outlines.
void softShadow(QPainter& painter, const QRectF& rect, double radius, const Theme& theme) {
  painter.save();
  painter.setPen(Qt::NoPen);
  for (int step = 6; step >= 1; --step) {
    QColor shade = theme.shadow;
    shade.setAlphaF(theme.shadow.alphaF() / 6);
    painter.setBrush(shade);
    painter.drawPath(rounded(rect.adjusted(-step, -step + 3, step, step + 3), radius + step));
  }
  painter.restore();
}

// A window with its title bar, the three dots of its buttons and a title; returns its content.
QRectF window(QPainter& painter, const Theme& theme, const QRectF& frame, const QString& title) {
  softShadow(painter, frame, 10, theme);
  const QPainterPath shape = rounded(frame, 10);
  painter.fillPath(shape, theme.window);
  const QRectF bar(frame.left(), frame.top(), frame.width(), 30);
  painter.save();
  painter.setClipPath(shape);
  painter.fillRect(bar, theme.titleBar);
  painter.restore();
  painter.setPen(QPen(theme.separator, 0.8));
  painter.drawLine(QPointF(frame.left(), bar.bottom()), QPointF(frame.right(), bar.bottom()));
  const QColor dots[] = {QColor(0xfe, 0x5f, 0x57), QColor(0xfe, 0xbc, 0x2e),
                         QColor(0x28, 0xc8, 0x40)};
  for (int index = 0; index < 3; ++index) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(dots[index]);
    painter.drawEllipse(QPointF(frame.left() + 16 + index * 18, bar.center().y()), 5.5, 5.5);
  }
  text(painter, bar, title, 12.5, theme.text, Qt::AlignCenter, FontWeight::semibold);
  painter.strokePath(shape, QPen(theme.border, 0.8));
  return QRectF(frame.left(), bar.bottom(), frame.width(), frame.bottom() - bar.bottom());
}

// A sidebar of sections down the left of a window's content, `selected` highlighted, reaching
// the window's rounded bottom corner.
void sidebar(QPainter& painter, const Theme& theme, const QRectF& frame, const QRectF& content,
             double width, const std::vector<QString>& sections, int selected) {
  const QRectF area(content.left(), content.top(), width, content.height());
  painter.save();
  painter.setClipPath(rounded(frame, 10));
  painter.fillRect(area, theme.sidebar);
  painter.restore();
  painter.strokePath(rounded(frame, 10), QPen(theme.border, 0.8));
  painter.setPen(QPen(theme.separator, 0.8));
  painter.drawLine(area.topRight(), area.bottomRight());
  for (int index = 0; index < static_cast<int>(sections.size()); ++index) {
    const QRectF row(area.left() + 8, area.top() + 12 + index * 28, area.width() - 16, 24);
    const bool isSelected = index == selected;
    if (isSelected) {
      painter.fillPath(rounded(row, 6), theme.selection);
    }
    text(painter, row.adjusted(10, 0, 0, 0), sections[static_cast<std::size_t>(index)], 12,
         isSelected ? theme.selectedText : theme.text, Qt::AlignLeft | Qt::AlignVCenter,
         isSelected ? FontWeight::semibold : FontWeight::regular);
  }
}

// The ring around the place to look at.
void ring(QPainter& painter, const Theme& theme, const QRectF& around) {
  const QRectF box = around.adjusted(-5, -5, 5, 5);
  QColor halo = theme.ring;
  halo.setAlphaF(0.28);
  painter.strokePath(rounded(box.adjusted(-2, -2, 2, 2), 11), QPen(halo, 3));
  painter.strokePath(rounded(box, 9), QPen(theme.ring, 2.4));
}

// The pointer, its tip at `tip`.
void pointer(QPainter& painter, QPointF tip) {
  QPainterPath arrow(tip);
  arrow.lineTo(tip + QPointF(0, 17));
  arrow.lineTo(tip + QPointF(4.2, 13));
  arrow.lineTo(tip + QPointF(7.2, 19.5));
  arrow.lineTo(tip + QPointF(10, 18.2));
  arrow.lineTo(tip + QPointF(7.1, 11.9));
  arrow.lineTo(tip + QPointF(12.6, 11.9));
  arrow.closeSubpath();
  painter.save();
  painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(QColor(0x10, 0x10, 0x12));
  painter.drawPath(arrow);
  painter.restore();
}

// A key cap with its label, as on the keyboard.
void keycap(QPainter& painter, const Theme& theme, const QRectF& box, const QString& label) {
  painter.fillPath(rounded(box.translated(0, 1.5), 5), theme.controlBorder);
  painter.fillPath(rounded(box, 5), theme.control);
  painter.strokePath(rounded(box, 5), QPen(theme.controlBorder, 0.8));
  text(painter, box, label, box.height() * 0.45, theme.text, Qt::AlignCenter, FontWeight::medium);
}

// A pop-up button showing its value, with the chevrons at its end.
void popup(QPainter& painter, const Theme& theme, const QRectF& box, const QString& value) {
  painter.fillPath(rounded(box, 6), theme.control);
  painter.strokePath(rounded(box, 6), QPen(theme.controlBorder, 0.8));
  text(painter, box.adjusted(10, 0, -24, 0), value, 12, theme.text);
  const QRectF tab(box.right() - 20, box.top() + 3, 17, box.height() - 6);
  painter.fillPath(rounded(tab, 4), theme.selection);
  symbol(painter, "chevron.down", tab.center() + QPointF(0, 1.5), 7, Qt::white, FontWeight::bold);
  symbol(painter, "chevron.up", tab.center() - QPointF(0, 2.5), 7, Qt::white, FontWeight::bold);
}

void toggle(QPainter& painter, const Theme& theme, QPointF at, bool on) {
  const QRectF track(at, QSizeF(34, 20));
  painter.setPen(Qt::NoPen);
  painter.setBrush(on ? QColor(0x34, 0xc7, 0x59) : theme.toggleOff);
  painter.drawRoundedRect(track, 10, 10);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(on ? track.right() - 10 : track.left() + 10, track.center().y()), 8.3,
                      8.3);
}

// A labelled row of a settings form, with a line under it.
void formRow(QPainter& painter, const Theme& theme, const QRectF& row, const QString& label,
             bool lineBelow = true) {
  text(painter, row.adjusted(14, 0, 0, 0), label, 12.5, theme.text);
  if (lineBelow) {
    painter.setPen(QPen(theme.separator, 0.8));
    painter.drawLine(QPointF(row.left() + 14, row.bottom()),
                     QPointF(row.right() - 14, row.bottom()));
  }
}

// A grouped box of form rows.
void formGroup(QPainter& painter, const Theme& theme, const QRectF& box) {
  QColor fill = theme.dark ? QColor(0x30, 0x30, 0x33) : QColor(0xff, 0xff, 0xff);
  painter.fillPath(rounded(box, 8), fill);
  painter.strokePath(rounded(box, 8), QPen(theme.separator, 0.8));
}

// The menu bar across the top, with the input menu's icon showing `inputMark`.
QRectF menuBar(QPainter& painter, const Theme& theme, const QString& inputMark) {
  const QRectF bar(0, 0, kCanvas.width(), 26);
  painter.fillRect(bar, theme.menuBar);
  text(painter, QRectF(18, 0, 200, 26), QStringLiteral("访达    文件    编辑    显示"), 12.5,
       theme.text, Qt::AlignLeft | Qt::AlignVCenter);
  text(painter, QRectF(kCanvas.width() - 70, 0, 56, 26), QStringLiteral("9:41"), 12.5, theme.text,
       Qt::AlignRight | Qt::AlignVCenter, FontWeight::medium);
  symbol(painter, "battery.75percent", QPointF(kCanvas.width() - 110, 13), 13, theme.text);
  // The input menu's icon: a small rounded box with the input method's mark cut into it.
  const QRectF icon(kCanvas.width() - 190, 5, 20, 16);
  painter.fillPath(rounded(icon, 4), theme.text);
  QColor cut = theme.menuBar;
  cut.setAlpha(255);
  text(painter, icon, inputMark, 10.5, cut, Qt::AlignCenter, FontWeight::bold);
  return icon;
}

// The input menu open under its icon, with `chosen` picked; returns the chosen row.
QRectF inputMenu(QPainter& painter, const Theme& theme, const QRectF& icon,
                 const std::vector<QString>& sources, int chosen) {
  const double width = 250;
  constexpr double kRow = 32;
  const QRectF menu(icon.right() - width + 40, 32, width, 40 + sources.size() * kRow + 44);
  softShadow(painter, menu, 8, theme);
  QColor fill = theme.dark ? QColor(0x2e, 0x2e, 0x31, 0xf5) : QColor(0xfb, 0xfb, 0xfc, 0xf5);
  painter.fillPath(rounded(menu, 8), fill);
  painter.strokePath(rounded(menu, 8), QPen(theme.border, 0.8));
  text(painter, QRectF(menu.left() + 16, menu.top() + 8, width - 32, 24), QStringLiteral("输入法"),
       12, theme.secondaryText, Qt::AlignLeft | Qt::AlignVCenter, FontWeight::semibold);
  QRectF chosenRow;
  for (int index = 0; index < static_cast<int>(sources.size()); ++index) {
    const QRectF row(menu.left() + 6, menu.top() + 34 + index * kRow, width - 12, kRow - 2);
    const bool isChosen = index == chosen;
    if (isChosen) {
      painter.fillPath(rounded(row, 5), theme.selection);
      chosenRow = row;
      symbol(painter, "checkmark", QPointF(row.left() + 16, row.center().y()), 12, Qt::white,
             FontWeight::bold);
    }
    text(painter, row.adjusted(34, 0, 0, 0), sources[static_cast<std::size_t>(index)], 15,
         isChosen ? theme.selectedText : theme.text, Qt::AlignLeft | Qt::AlignVCenter,
         isChosen ? FontWeight::semibold : FontWeight::regular);
  }
  const double lineY = menu.top() + 40 + sources.size() * kRow;
  painter.setPen(QPen(theme.separator, 0.8));
  painter.drawLine(QPointF(menu.left() + 14, lineY), QPointF(menu.right() - 14, lineY));
  text(painter, QRectF(menu.left() + 40, lineY + 6, width - 46, 30),
       QStringLiteral("打开键盘设置…"), 15, theme.text);
  return chosenRow;
}

// ---- The pictures ----

// The input menu of the menu bar open, the input method chosen in it.
void inputMenuPicture(QPainter& painter, const Theme& theme, const QString& mark,
                      const std::vector<QString>& sources, int chosen) {
  desktop(painter, theme);
  const QRectF icon = menuBar(painter, theme, mark);
  ring(painter, theme, icon.adjusted(-2, -1, 2, 1));
  const QRectF row = inputMenu(painter, theme, icon, sources, chosen);
  ring(painter, theme, row);
  pointer(painter, row.center() + QPointF(30, 2));
}

// A tool's settings window with a sidebar, its voice section shown and its voice key ringed.
void voiceKeySettingsPicture(QPainter& painter, const Theme& theme, const QString& title,
                             const std::vector<QString>& sections, int selected,
                             const QString& heading, const QString& switchLabel,
                             const QString& keyLabel, const QString& keyValue,
                             const QString& hint) {
  desktop(painter, theme);
  const QRectF frame(40, 22, 520, 296);
  const QRectF content = window(painter, theme, frame, title);
  sidebar(painter, theme, frame, content, 140, sections, selected);
  const QRectF pane(content.left() + 160, content.top() + 14, content.width() - 180, 0);
  text(painter, QRectF(pane.left(), pane.top(), pane.width(), 26), heading, 16, theme.text,
       Qt::AlignLeft | Qt::AlignVCenter, FontWeight::bold);
  const QRectF group(pane.left(), pane.top() + 38, pane.width(), 132);
  formGroup(painter, theme, group);
  const QRectF first(group.left(), group.top(), group.width(), 44);
  formRow(painter, theme, first, switchLabel);
  toggle(painter, theme, QPointF(first.right() - 48, first.center().y() - 10), true);
  const QRectF second(group.left(), first.bottom(), group.width(), 44);
  formRow(painter, theme, second, keyLabel);
  const QRectF field(second.right() - 150, second.center().y() - 12, 136, 24);
  popup(painter, theme, field, keyValue);
  const QRectF third(group.left(), second.bottom(), group.width(), 44);
  formRow(painter, theme, third, QStringLiteral("提示音"), false);
  toggle(painter, theme, QPointF(third.right() - 48, third.center().y() - 10), false);
  ring(painter, theme, field);
  keycap(painter, theme, QRectF(group.left() + 10, group.bottom() + 22, 40, 32),
         QStringLiteral("fn"));
  text(painter, QRectF(group.left() + 60, group.bottom() + 22, group.width() - 60, 32), hint, 12,
       theme.secondaryText);
}

void doubaoMenu(QPainter& painter, const Theme& theme) {
  inputMenuPicture(
      painter, theme, QStringLiteral("豆"),
      {QStringLiteral("ABC"), QStringLiteral("简体拼音"), QStringLiteral("豆包输入法")}, 2);
}

void doubaoSettings(QPainter& painter, const Theme& theme) {
  voiceKeySettingsPicture(painter, theme, QStringLiteral("豆包输入法 设置"),
                          {QStringLiteral("基本设置"), QStringLiteral("语音输入"),
                           QStringLiteral("外观"), QStringLiteral("高级")},
                          1, QStringLiteral("语音输入"), QStringLiteral("开启语音输入"),
                          QStringLiteral("语音快捷键"), QStringLiteral("按住 fn"),
                          QStringLiteral("按住 fn 说话，松开结束"));
}

void weixinInputMenu(QPainter& painter, const Theme& theme) {
  inputMenuPicture(
      painter, theme, QStringLiteral("微"),
      {QStringLiteral("ABC"), QStringLiteral("微信输入法"), QStringLiteral("简体拼音")}, 1);
}

void weixinInputSettings(QPainter& painter, const Theme& theme) {
  voiceKeySettingsPicture(painter, theme, QStringLiteral("微信输入法 偏好设置"),
                          {QStringLiteral("常规"), QStringLiteral("语音"), QStringLiteral("词库"),
                           QStringLiteral("外观")},
                          1, QStringLiteral("语音"), QStringLiteral("语音输入"),
                          QStringLiteral("快捷键"), QStringLiteral("按住 fn 说话"),
                          QStringLiteral("按住 fn 说话，松开结束"));
}

// The Dock along the bottom, Melra's icon ringed with its name over it.
void melraStep1(QPainter& painter, const Theme& theme) {
  desktop(painter, theme);
  menuBar(painter, theme, QStringLiteral("A"));
  const QColor tiles[] = {QColor(0x3d, 0x8b, 0xf2), QColor(0x4c, 0xc3, 0x6a),
                          QColor(0xf2, 0xa1, 0x3d), QColor(0xe8, 0x4d, 0x6a),
                          QColor(0x7d, 0x5c, 0xe6), QColor(0x8e, 0x8e, 0x93),
                          QColor(0x2c, 0xb5, 0xc9)};
  const int melra = 4;
  const double side = 46;
  const double gap = 12;
  const int count = static_cast<int>(std::size(tiles));
  const double dockWidth = count * side + (count + 1) * gap;
  const QRectF dock((kCanvas.width() - dockWidth) / 2, kCanvas.height() - side - 30, dockWidth,
                    side + 2 * gap - 6);
  QColor shelf = theme.dark ? QColor(0x30, 0x30, 0x34, 0xd8) : QColor(0xff, 0xff, 0xff, 0xb0);
  painter.fillPath(rounded(dock, 16), shelf);
  painter.strokePath(rounded(dock, 16), QPen(theme.border, 0.8));
  QRectF melraTile;
  for (int index = 0; index < count; ++index) {
    const QRectF tile(dock.left() + gap + index * (side + gap), dock.top() + 8, side, side);
    QLinearGradient face(tile.topLeft(), tile.bottomLeft());
    face.setColorAt(0, tiles[index].lighter(115));
    face.setColorAt(1, tiles[index]);
    painter.fillPath(rounded(tile, 11), face);
    if (index == melra) {
      melraTile = tile;
      symbol(painter, "waveform", tile.center(), 24, Qt::white, FontWeight::semibold);
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(255, 255, 255, 150));
      painter.drawEllipse(tile.center(), side * 0.18, side * 0.18);
    }
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme.text);
  painter.drawEllipse(QPointF(melraTile.center().x(), dock.bottom() - 3), 1.6, 1.6);
  // The name over the icon, as the Dock shows it under the pointer.
  const QRectF label(melraTile.center().x() - 34, melraTile.top() - 40, 68, 24);
  painter.fillPath(rounded(label, 6), theme.dark ? QColor(0x3a, 0x3a, 0x3e) : theme.window);
  painter.strokePath(rounded(label, 6), QPen(theme.border, 0.8));
  text(painter, label, QStringLiteral("Melra"), 12.5, theme.text, Qt::AlignCenter,
       FontWeight::medium);
  ring(painter, theme, melraTile);
  pointer(painter, melraTile.center() + QPointF(6, 8));
  // What opening it does: its window waits for the voice key.
  const QRectF card(80, 78, 250, 120);
  const QRectF content = window(painter, theme, card, QStringLiteral("Melra"));
  symbol(painter, "waveform", QPointF(content.left() + 40, content.center().y()), 30, tiles[melra],
         FontWeight::semibold);
  text(painter, QRectF(content.left() + 72, content.top() + 18, 170, 22),
       QStringLiteral("Melra 已在运行"), 13, theme.text, Qt::AlignLeft | Qt::AlignVCenter,
       FontWeight::semibold);
  text(painter, QRectF(content.left() + 72, content.top() + 44, 170, 20),
       QStringLiteral("按下快捷键开始听写"), 11.5, theme.secondaryText);
}

void melraStep2(QPainter& painter, const Theme& theme) {
  voiceKeySettingsPicture(painter, theme, QStringLiteral("Melra 设置"),
                          {QStringLiteral("通用"), QStringLiteral("听写"), QStringLiteral("模型"),
                           QStringLiteral("关于")},
                          1, QStringLiteral("听写"), QStringLiteral("启用听写"),
                          QStringLiteral("听写快捷键"), QStringLiteral("fn（切换）"),
                          QStringLiteral("按一下 fn 开始，再按一下结束"));
}

// WeChat's shortcut settings, its voice-input shortcut cleared so that it leaves Fn alone.
void weixinAppShortcuts(QPainter& painter, const Theme& theme) {
  desktop(painter, theme);
  const QRectF content = window(painter, theme, QRectF(60, 22, 480, 296), QStringLiteral("设置"));
  // The tabs across the top of the window.
  const QString tabs[] = {QStringLiteral("通用"), QStringLiteral("账号"), QStringLiteral("快捷键"),
                          QStringLiteral("通知"), QStringLiteral("关于")};
  const double tabWidth = 64;
  const double tabsLeft = content.center().x() - tabWidth * 2.5;
  for (int index = 0; index < 5; ++index) {
    const QRectF tab(tabsLeft + index * tabWidth, content.top() + 10, tabWidth - 6, 26);
    if (index == 2) {
      painter.fillPath(rounded(tab, 6),
                       theme.dark ? QColor(0x3c, 0x3c, 0x40) : QColor(0xe2, 0xe2, 0xe6));
    }
    text(painter, tab, tabs[index], 12, index == 2 ? theme.text : theme.secondaryText,
         Qt::AlignCenter, index == 2 ? FontWeight::semibold : FontWeight::regular);
  }
  const QRectF group(content.left() + 30, content.top() + 50, content.width() - 60, 176);
  formGroup(painter, theme, group);
  struct Shortcut {
    QString action;
    QString keys;
  };
  const Shortcut rows[] = {{QStringLiteral("发送消息"), QStringLiteral("Enter")},
                           {QStringLiteral("截图"), QStringLiteral("⌃ ⌘ A")},
                           {QStringLiteral("显示/隐藏窗口"), QStringLiteral("⌃ ⌘ W")},
                           {QStringLiteral("语音输入"), QStringLiteral("无")}};
  QRectF cleared;
  for (int index = 0; index < 4; ++index) {
    const QRectF row(group.left(), group.top() + index * 44, group.width(), 44);
    formRow(painter, theme, row, rows[index].action, index < 3);
    const QRectF field(row.right() - 130, row.center().y() - 12, 116, 24);
    painter.fillPath(rounded(field, 6), theme.control);
    painter.strokePath(rounded(field, 6), QPen(theme.controlBorder, 0.8));
    text(painter, field, rows[index].keys, 12, index == 3 ? theme.secondaryText : theme.text,
         Qt::AlignCenter);
    if (index == 3) {
      cleared = field;
    }
  }
  ring(painter, theme, cleared);
  // The Fn key the row gave up, crossed out beside it.
  const QRectF key(cleared.left() - 58, cleared.center().y() - 13, 36, 26);
  keycap(painter, theme, key, QStringLiteral("fn"));
  painter.setPen(QPen(theme.ring, 2.2, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(key.bottomLeft() + QPointF(-3, 3), key.topRight() + QPointF(3, -3));
  text(painter, QRectF(group.left(), group.bottom() + 14, group.width(), 22),
       QStringLiteral("把“语音输入”设为“无”，让出 fn 键"), 12, theme.secondaryText,
       Qt::AlignCenter);
}

// The system's keyboard settings, the globe key set to do nothing.
void systemFn(QPainter& painter, const Theme& theme) {
  desktop(painter, theme);
  const QRectF frame(40, 22, 520, 296);
  const QRectF content = window(painter, theme, frame, QStringLiteral("系统设置"));
  sidebar(painter, theme, frame, content, 150,
          {QStringLiteral("通用"), QStringLiteral("外观"), QStringLiteral("辅助功能"),
           QStringLiteral("声音"), QStringLiteral("键盘"), QStringLiteral("鼠标")},
          4);
  const QRectF pane(content.left() + 170, content.top() + 14, content.width() - 190, 0);
  text(painter, QRectF(pane.left(), pane.top(), pane.width(), 26), QStringLiteral("键盘"), 16,
       theme.text, Qt::AlignLeft | Qt::AlignVCenter, FontWeight::bold);
  const QRectF group(pane.left(), pane.top() + 38, pane.width(), 132);
  formGroup(painter, theme, group);
  const QRectF repeat(group.left(), group.top(), group.width(), 44);
  formRow(painter, theme, repeat, QStringLiteral("按键重复速率"));
  // A slider with its knob.
  const double trackLeft = repeat.right() - 150;
  painter.setPen(QPen(theme.toggleOff, 4, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(trackLeft, repeat.center().y()),
                   QPointF(repeat.right() - 16, repeat.center().y()));
  painter.setPen(QPen(theme.selection, 4, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(trackLeft, repeat.center().y()),
                   QPointF(trackLeft + 80, repeat.center().y()));
  painter.setPen(QPen(theme.controlBorder, 0.8));
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(trackLeft + 80, repeat.center().y()), 8, 8);
  const QRectF globe(group.left(), repeat.bottom(), group.width(), 44);
  formRow(painter, theme, globe, QStringLiteral("按下"));
  // The globe key's cap between the two halves of the label.
  const double capLeft = globe.left() + 14 + textWidth(QStringLiteral("按下"), 12.5) + 6;
  const QRectF cap(capLeft, globe.center().y() - 11, 26, 22);
  keycap(painter, theme, cap, QString());
  const QPointF centre = cap.center();
  painter.setPen(QPen(theme.text, 1.1));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, 6.5, 6.5);
  painter.drawEllipse(centre, 2.8, 6.5);
  painter.drawLine(centre - QPointF(6.5, 0), centre + QPointF(6.5, 0));
  text(painter, QRectF(cap.right() + 6, globe.top(), 80, globe.height()), QStringLiteral("键时"),
       12.5, theme.text);
  const QRectF field(globe.right() - 170, globe.center().y() - 12, 156, 24);
  popup(painter, theme, field, QStringLiteral("不执行任何操作"));
  const QRectF dictation(group.left(), globe.bottom(), group.width(), 44);
  formRow(painter, theme, dictation, QStringLiteral("听写快捷键"), false);
  text(painter, dictation.adjusted(0, 0, -16, 0), QStringLiteral("关闭"), 12.5, theme.secondaryText,
       Qt::AlignRight | Qt::AlignVCenter);
  ring(painter, theme, field);
  text(painter, QRectF(group.left(), group.bottom() + 18, group.width(), 22),
       QStringLiteral("让 fn 键留给语音工具"), 12, theme.secondaryText);
}

struct Picture {
  const char* name;
  std::function<void(QPainter&, const Theme&)> draw;
};

QImage render(const Picture& picture, const Theme& theme) {
  QImage image(static_cast<int>(kCanvas.width() * kScale),
               static_cast<int>(kCanvas.height() * kScale), QImage::Format_ARGB32_Premultiplied);
  image.fill(theme.window);
  image.setDevicePixelRatio(kScale);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  picture.draw(painter, theme);
  painter.end();
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  QGuiApplication application(argc, argv);
  const std::filesystem::path folder(argv[1]);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const Picture pictures[] = {
      {"doubao-menu", doubaoMenu},
      {"doubao-settings", doubaoSettings},
      {"weixin-input-menu", weixinInputMenu},
      {"weixin-input-settings", weixinInputSettings},
      {"melra-step-1", melraStep1},
      {"melra-step-2", melraStep2},
      {"weixin-app-shortcuts", weixinAppShortcuts},
      {"system-fn", systemFn},
  };
  for (const Picture& picture : pictures) {
    for (const Theme* theme : {&kLight, &kDark}) {
      const auto path =
          folder / (std::string(picture.name) + (theme->dark ? "-dark.png" : "-light.png"));
      if (!render(picture, *theme).save(QString::fromStdString(path.string()), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
      std::printf("%s\n", path.c_str());
    }
  }
  return 0;
}
