// ui-gallery OUT: renders the UI kit offscreen, in Russian and English, at 1280 × 800 and at
// a phone width of 400, to PNG files in OUT.
#include "core/l10n/app_settings.h"
#include "core/l10n/l10n.h"
#include "core/system/app_paths.h"
#include "core/theme/palette.h"
#include "core/theme/text_styles.h"
#include "core/theme/theme.h"
#include "core/ui/glass_panel.h"
#include "core/ui/ov_dialog.h"
#include "core/ui/ov_toast.h"
#include "core/ui/obsidian_background.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_dot.h"
#include "core/ui/ov_empty_state.h"
#include "core/ui/ov_loading.h"
#include "core/ui/ov_notice.h"
#include "core/ui/ov_progress_bar.h"
#include "core/ui/ov_segmented.h"
#include "core/ui/ov_text.h"
#include "core/ui/ov_toggle.h"
#include "core/ui/orvik_mark.h"
#include "core/ui/orvik_wordmark.h"
#include "features/common/page_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace orvik;

namespace {

// Builds sample pages from the real controls and saves a picture of each one. main prepares the
// output folder, the settings and the theme once, then runs the four render functions for each
// language and width. They build their widgets anew, show them through windowWith, put them into
// the wanted state, call save and delete the window. The language has to be set before the widgets
// are built, because tr picks their texts at construction. save reads g_out and counts in
// g_written; a failed write ends the whole run.
QString g_out;
int g_written = 0;

// Runs a nested event loop for the given time, so that queued layout, paint and timer events are
// handled although main never enters app.exec(). A wait shorter than an animation would catch it
// half-way.
void settle(int ms = 50) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Puts a control into its hover state without a mouse: sendEvent delivers the Enter event directly
// and returns once the widget has handled it. No Leave event is sent afterwards, so the state can
// last until the picture is taken.
void hover(QWidget* w) {
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(w, &e);
}

// Waits, grabs the window with its children and writes the picture into g_out. The first failure
// ends the process with exit code 1, so callers need no result check and g_written counts only
// files that were saved.
void save(QWidget* window, const QString& name) {
    settle(250); // past every 150-200 ms animation

    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    std::printf("%s\n", qPrintable(path));
    ++g_written;
}

// The layout makes the items children of the returned widget, so the caller gives up their
// ownership and just places the row. The trailing stretch takes the spare width and keeps the
// items together at the left.
QWidget* row(std::initializer_list<QWidget*> items, int spacing = 12) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget* item : items)
        l->addWidget(item, 0, Qt::AlignVCenter);
    l->addStretch(1);
    return w;
}

// Fills a grid row by row: with 5 columns, item 7 lands in row 1, column 2. columns must be at
// least 1, and 1 gives a plain vertical list. The items become children of the returned widget.
QWidget* flow(const std::vector<QWidget*>& items, int columns, int spacing = 12) {
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(spacing);
    grid->setVerticalSpacing(spacing + 4);
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        grid->addWidget(items[i], i / columns, i % columns, Qt::AlignLeft | Qt::AlignVCenter);
    // This column index is one past the last used one; stretching the empty column keeps the cells
    // at the left instead of spreading them over the width.
    grid->setColumnStretch(columns, 1);
    return w;
}

OvText* heading(const QString& text) {
    auto* t = new OvText(text, TextRole::title);
    t->setContentsMargins(0, 24, 0, 10);
    return t;
}

OvText* caption(const QString& text) { return new OvText(text, TextRole::caption); }

// A top-level window with the obsidian background and the given content.
QWidget* windowWith(QWidget* content, int width, int height) {
    auto* window = new ObsidianBackground(content);
    window->resize(width, height);
    window->show();
    // Keyboard focus takes effect only in an active window, and nobody clicks this one, so it is
    // activated by code. The short settle lets the show, resize and activation events run before
    // the caller changes a state or looks for children.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    settle(20);
    return window;
}

// Collects the page as a flat list of blocks, top to bottom, and hands it to PageFrame. Hover and
// focus are applied once the window is shown, so the buttons concerned are remembered while the
// list is built. Below 720 px the wide rows are split up to fit.
void renderControls(const QString& lang, int width) {
    const bool phone = width < 720;
    std::vector<QWidget*> blocks;
    std::vector<OvButton*> hovered;
    const auto noop = [] {};

    blocks.push_back(heading(orvik::tr("Кнопки", "Buttons")));
    const std::pair<OvButtonKind, const char*> kinds[] = {{OvButtonKind::primary, "primary"},
                                                          {OvButtonKind::glass, "glass"},
                                                          {OvButtonKind::ghost, "ghost"},
                                                          {OvButtonKind::danger, "danger"}};
    // Five cells per kind in a fixed order: label, normal, hovered, loading, disabled. Both
    // layouts below rely on that order and count, so a new state needs changes there as well.
    std::vector<QWidget*> cells;
    OvButton* focused = nullptr;
    for (const auto& [kind, name] : kinds) {
        auto* label = caption(QString::fromLatin1(name));
        label->setFixedWidth(phone ? 56 : 72);
        cells.push_back(label);
        auto* normal = new OvButton(orvik::tr("Установить", "Install"), noop, kind);
        auto* hover = new OvButton(orvik::tr("Наведено", "Hovered"), noop, kind);
        hovered.push_back(hover);
        auto* busy = new OvButton(orvik::tr("Загрузка", "Loading"), noop, kind, true);
        auto* disabled = new OvButton(orvik::tr("Недоступно", "Disabled"), {}, kind);
        cells.push_back(normal);
        cells.push_back(hover);
        cells.push_back(busy);
        cells.push_back(disabled);
        if (kind == OvButtonKind::glass)
            focused = normal;
    }
    if (phone) {
        // Two states per line on a phone: kind, then normal + hovered, busy + disabled.
        std::vector<QWidget*> stacked;
        // Turns the five cells of a kind into three lines. For the second kind i is 5: cell 5 is
        // the label, 6 and 7 form the first pair, 8 and 9 the second.
        for (size_t i = 0; i < cells.size(); i += 5) {
            stacked.push_back(cells[i]);
            stacked.push_back(row({cells[i + 1], cells[i + 2]}));
            stacked.push_back(row({cells[i + 3], cells[i + 4]}));
        }
        blocks.push_back(flow(stacked, 1, 10));
    } else {
        blocks.push_back(flow(cells, 5, 14));
    }
    blocks.push_back(caption(orvik::tr("Компактные и с фокусом клавиатуры (вторая):",
                                       "Compact, and with keyboard focus (second):")));
    auto* compactA = new OvButton(orvik::tr("Обновить", "Update"), noop, OvButtonKind::primary, false, true);
    auto* compactB = new OvButton(orvik::tr("Подробнее", "Details"), noop, OvButtonKind::glass, false, true);
    auto* compactC = new OvButton(orvik::tr("Удалить", "Remove"), noop, OvButtonKind::danger, false, true);
    blocks.push_back(row({compactA, compactB, compactC}));
    Q_UNUSED(focused);

    blocks.push_back(heading(orvik::tr("Переключатели и сегменты", "Toggles and segments")));
    auto* on = new OvToggle(true, [](bool) {});
    on->setAccessibleName(QStringLiteral("on"));
    auto* off = new OvToggle(false, [](bool) {});
    blocks.push_back(row({on, caption(orvik::tr("Вкл.", "On")), off, caption(orvik::tr("Выкл.", "Off"))}));
    auto* seg = new OvSegmented<QString>({{QStringLiteral("ru"), QStringLiteral("Русский")},
                                          {QStringLiteral("en"), QStringLiteral("English")}},
                                         lang, [](QString) {});
    auto* hours = new OvSegmented<int>({{1, orvik::tr("1 ч", "1 h")},
                                        {6, orvik::tr("6 ч", "6 h")},
                                        {12, orvik::tr("12 ч", "12 h")},
                                        {24, orvik::tr("24 ч", "24 h")}},
                                       6, [](int) {});
    if (phone) {
        blocks.push_back(row({seg}));
        auto* segGap = new QWidget;
        segGap->setFixedHeight(10);
        blocks.push_back(segGap);
        blocks.push_back(row({hours}));
    } else {
        blocks.push_back(row({seg, hours}));
    }

    blocks.push_back(heading(orvik::tr("Прогресс и загрузка", "Progress and loading")));
    auto* determinate = new OvProgressBar(0.42);
    auto* indeterminate = new OvProgressBar();
    indeterminate->setPhase(0.55);
    blocks.push_back(caption(orvik::tr("42 % и неопределённый:", "42 % and indeterminate:")));
    blocks.push_back(determinate);
    auto* gap = new QWidget;
    gap->setFixedHeight(12);
    blocks.push_back(gap);
    blocks.push_back(indeterminate);
    auto* loading = new OvLoading(orvik::tr("Загружаем каталог…", "Loading the catalog…"));
    loading->setPhase(0.1);
    loading->setFixedHeight(90);
    blocks.push_back(loading);

    blocks.push_back(heading(orvik::tr("Уведомления", "Notices")));
    const std::pair<OvBadgeTone, const char*> tones[] = {{OvBadgeTone::neutral, "neutral"},
                                                         {OvBadgeTone::accent, "accent"},
                                                         {OvBadgeTone::ok, "ok"},
                                                         {OvBadgeTone::warn, "warn"},
                                                         {OvBadgeTone::danger, "danger"}};
    for (const auto& [tone, name] : tones) {
        auto* notice = new OvNotice(
            orvik::tr("Каталог не проверен: подпись не совпала. Тон ", "The catalog was not verified: the signature did not match. Tone ") +
                QString::fromLatin1(name) + QLatin1Char('.'),
            tone, new OvButton(orvik::tr("Повторить", "Retry"), noop, OvButtonKind::glass, false, true));
        notice->setContentsMargins(0, 0, 0, 0);
        blocks.push_back(notice);
        auto* space = new QWidget;
        space->setFixedHeight(8);
        blocks.push_back(space);
    }

    blocks.push_back(heading(orvik::tr("Пустое состояние", "Empty state")));
    blocks.push_back(new OvEmptyState(OvIcon::cloudOff, orvik::tr("Нет связи", "No connection"),
                                      orvik::tr("Не удалось загрузить каталог. Проверьте подключение к интернету и попробуйте ещё раз.",
                                                "The catalog could not be loaded. Check your internet connection and try again."),
                                      new OvButton(orvik::tr("Повторить", "Try again"), noop, OvButtonKind::glass)));

    blocks.push_back(heading(orvik::tr("Состояния и текст", "States and type")));
    blocks.push_back(flow({row({new OvDot(OvColor::c(OvColor::stateOk)), caption(orvik::tr("работает", "ok"))}, 8),
                           row({new OvDot(OvColor::c(OvColor::stateSlow)), caption(orvik::tr("медленно", "slow"))}, 8),
                           row({new OvDot(OvColor::c(OvColor::stateDown)), caption(orvik::tr("не работает", "down"))}, 8),
                           row({new OvDot(OvColor::c(OvColor::stateUnknown)), caption(orvik::tr("нет данных", "no data"))}, 8)},
                          phone ? 2 : 4, 16));
    const std::pair<TextRole, const char*> roles[] = {
        {TextRole::headline, "headline"}, {TextRole::figure, "figure 12 345"}, {TextRole::title, "title"},
        {TextRole::lead, "lead"},         {TextRole::body, "body"},            {TextRole::bodyStrong, "body strong"},
        {TextRole::caption, "caption"},   {TextRole::small, "small"},          {TextRole::mono, "mono"}};
    for (const auto& [role, name] : roles)
        blocks.push_back(new OvText(orvik::tr("Съешь же ещё этих мягких булок — ", "The quick brown fox — ") +
                                        QString::fromLatin1(name),
                                    role));

    blocks.push_back(heading(orvik::tr("Стандартные элементы", "Standard components")));
    auto* check = new QCheckBox(orvik::tr("Автообновление", "Automatic updates"));
    check->setChecked(true);
    auto* uncheck = new QCheckBox(orvik::tr("Уведомления", "Notifications"));
    // flow gives both radio buttons the same parent, so Qt treats them as one exclusive group, and
    // checking the second would uncheck this one.
    auto* radio = new QRadioButton(orvik::tr("Выбрано", "Selected"));
    radio->setChecked(true);
    auto* radio2 = new QRadioButton(orvik::tr("Не выбрано", "Not selected"));
    blocks.push_back(flow({check, uncheck, radio, radio2}, phone ? 2 : 4, 16));
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(orvik::tr("Строка входа владельца", "Owner sign-in line"));
    edit->setMaximumWidth(420);
    blocks.push_back(edit);
    auto* filled = new QLineEdit(QStringLiteral("ohs_4f2a…"));
    filled->setMaximumWidth(420);
    filled->selectAll();
    auto* space = new QWidget;
    space->setFixedHeight(10);
    blocks.push_back(space);
    blocks.push_back(filled);

    auto* page = new PageFrame(orvik::tr("Элементы интерфейса", "Interface kit"),
                               orvik::tr("Каждый элемент во всех состояниях", "Every control in each of its states"), blocks);
    // Tall enough to show the whole page without scrolling.
    page->resize(width, 800);
    page->content()->adjustSize();
    // heightForWidth returns -1 when the height does not depend on the width, and then sizeHint
    // supplies it. 800 is the lower bound: a page needing 2100 px gets a window of 2100, one
    // needing 650 gets 800.
    const int height = std::max(800, page->content()->heightForWidth(width) > 0 ? page->content()->heightForWidth(width)
                                                                              : page->content()->sizeHint().height());
    QWidget* window = windowWith(page, width, height);
    for (OvButton* b : hovered)
        hover(b);
    // The tab reason presents this as keyboard focus, the case the caption above the compact
    // buttons announces. It comes after windowWith because the window must be shown and active for
    // the focus to take hold.
    compactB->setFocus(Qt::TabFocusReason);
    save(window, QStringLiteral("controls-%1-%2").arg(lang).arg(width));
    delete window;
}

void renderMarks(const QString& lang, int width) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(width < 720 ? 20 : 48, 28, 20, 28);
    column->setSpacing(14);
    column->addWidget(new OvText(orvik::tr("Знак и логотип", "Mark and wordmark"),
                                 width < 720 ? TextRole::displayPhone : TextRole::display));
    auto* brand = new QWidget;
    auto* brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(12);
    brandRow->addWidget(new OrvikMark(32, OvVessel::hub));
    brandRow->addWidget(new OrvikWordmark(QStringLiteral("HUB")));
    brandRow->addStretch(1);
    column->addWidget(brand);
    const std::pair<OvVessel, const char*> vessels[] = {
        {OvVessel::none, "none"}, {OvVessel::hub, "hub"}, {OvVessel::mail, "mail"}, {OvVessel::vpn, "vpn"},
        {OvVessel::notes, "notes"}, {OvVessel::id, "id"}, {OvVessel::tweak, "tweak"}};
    // The loops below use the literal bounds 5 and 7 for sizes and vessels, so these must change
    // with the arrays. Row 0 holds the size labels and column 0 the names: vpn (index 3) at 40 px
    // (index 2) sits in row 4, column 3.
    const int sizes[] = {20, 32, 40, 48, 56};
    auto* grid = new QWidget;
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 8, 0, 0);
    g->setHorizontalSpacing(width < 720 ? 8 : 24);
    g->setVerticalSpacing(12);
    for (int c = 0; c < 5; ++c) {
        auto* t = new OvText(QString::number(sizes[c]) + QStringLiteral(" px"), TextRole::small);
        g->addWidget(t, 0, c + 1, Qt::AlignCenter);
    }
    for (int r = 0; r < 7; ++r) {
        g->addWidget(new OvText(QString::fromLatin1(vessels[r].second), TextRole::caption), r + 1, 0);
        for (int c = 0; c < 5; ++c)
            g->addWidget(new OrvikMark(sizes[c], vessels[r].first), r + 1, c + 1, Qt::AlignCenter);
    }
    g->setColumnStretch(6, 1);
    column->addWidget(grid);
    auto* big = new QWidget;
    auto* bigRow = new QHBoxLayout(big);
    bigRow->setContentsMargins(0, 8, 0, 0);
    bigRow->setSpacing(16);
    bigRow->addWidget(new OrvikMark(width < 720 ? 96 : 128, OvVessel::none));
    bigRow->addWidget(new OrvikMark(width < 720 ? 96 : 128, OvVessel::hub));
    // Four 96 px marks with three 16 px gaps would need 432 px, more than the 360 px left between
    // the phone margins, so the last two appear on the wide page only, where the 128 px marks take
    // 560 px.
    if (width >= 720) {
        bigRow->addWidget(new OrvikMark(128, OvVessel::vpn));
        bigRow->addWidget(new OrvikMark(128, OvVessel::notes));
    }
    bigRow->addStretch(1);
    column->addWidget(big);
    column->addStretch(1);
    QWidget* window = windowWith(content, width, std::max(800, content->sizeHint().height()));
    save(window, QStringLiteral("marks-%1-%2").arg(lang).arg(width));
    delete window;
}

// Places the title, the stripes and the panel by coordinates instead of a layout, because the
// panel has to overlap the text. Siblings are painted in the order of creation, so the stripes
// must be created before the glass to end up behind it.
void renderGlass(const QString& lang, int width) {
    auto* content = new QWidget;
    auto* title = new OvText(orvik::tr("Обсидиан и стекло", "Obsidian and glass"),
                             width < 720 ? TextRole::displayPhone : TextRole::display, content);
    title->move(width < 720 ? 20 : 48, 28);
    title->resize(width - 60, 44);
    // Something with edges behind the glass, so the blur shows.
    for (int i = 0; i < 6; ++i) {
        auto* stripe = new OvText(orvik::tr("ЗА СТЕКЛОМ", "BEHIND GLASS"), TextRole::headline, content);
        stripe->setColor(OvColor::c(i % 2 ? OvColor::secondary : OvColor::onSurface));
        // The stripes start at y 150 and step by 60, while the panel covers y 240 to 440. Those at
        // 270, 330 and 390 lie fully within that height; the first and the last stay clear of it
        // for comparison.
        stripe->move(width < 720 ? 10 + i * 8 : 140 + i * 40, 150 + i * 60);
        stripe->resize(400, 36);
    }
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(new OvText(orvik::tr("Стеклянная панель", "Glass panel"), TextRole::title));
    auto* msg = new OvText(orvik::tr("Размытие фона с сигмой 16, тень, заливка 85 % и блик сверху.",
                                     "Backdrop blur with sigma 16, shadow, an 85 % fill and a sheen at the top."),
                           TextRole::body);
    msg->setColor(OvColor::c(OvColor::textMuted));
    col->addWidget(msg);
    col->addWidget(row({new OvButton(orvik::tr("Хорошо", "OK"), [] {})}));
    auto* glass = new GlassPanel(inner, content);
    // Leaves at least 16 px on both sides: in a 400 px window the panel is 368 px wide and starts
    // at x 16; at 1280 px it is 480 px wide and starts at x 400.
    const int panelW = std::min(480, width - 32);
    const QMargins m = GlassPanel::shadowMargins();
    const int panelH = 200;
    // The widget is larger than the visible panel by the shadow margins. Moving its origin up and
    // left by them and adding both sides to the size keeps the panel itself at its intended place
    // and size.
    glass->setGeometry(QRect((width - panelW) / 2 - m.left(), 240 - m.top(), panelW + m.left() + m.right(),
                             panelH + m.top() + m.bottom()));
    QWidget* window = windowWith(content, width, 800);
    // The backdrop depends on what lies behind the panel, so it is refreshed after the window was
    // shown and settled, and before the grab.
    glass->refreshBackdrop();
    save(window, QStringLiteral("glass-%1-%2").arg(lang).arg(width));
    delete window;
}

// A sample page for dialogs and toasts to sit on.
QWidget* samplePage(int width) {
    std::vector<QWidget*> blocks;
    const bool phone = width < 720;
    for (int i = 0; i < 4; ++i) {
        auto* line = new QWidget;
        auto* l = new QHBoxLayout(line);
        l->setContentsMargins(0, 10, 0, 10);
        l->setSpacing(14);
        const OvVessel vessels[] = {OvVessel::vpn, OvVessel::mail, OvVessel::notes, OvVessel::id};
        const char* names[] = {"Orvik VPN", "Orvik Mail", "Orvik Notes", "Orvik ID"};
        l->addWidget(new OrvikMark(40, vessels[i]));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new OvText(QString::fromLatin1(names[i]), TextRole::bodyStrong));
        texts->addWidget(new OvText(orvik::tr("Установлена 2.4.1 · доступна 2.5.0", "Installed 2.4.1 · 2.5.0 available"),
                                    TextRole::captionFigures));
        l->addLayout(texts, 1);
        if (!phone)
            l->addWidget(new OvButton(orvik::tr("Обновить", "Update"), [] {}, OvButtonKind::primary, false, true));
        blocks.push_back(line);
    }
    return new PageFrame(orvik::tr("Приложения", "Apps"),
                         orvik::tr("Программы Orvik для этого компьютера", "Orvik programs for this computer"), blocks);
}

// A QCoro task starts at once, so the call runs up to its first suspension and hands back the task
// while the dialog waits for an answer. The window must outlive the task. The answer itself is
// dropped, since only the look matters.
QCoro::Task<> confirmTask(QWidget* window, bool danger) {
    // The texts are chosen before the co_await: g++ 12 mishandles a ?: between class
    // temporaries inside a co_await expression (builds both, destroys one twice).
    const QString title = danger ? orvik::tr("Удалить Orvik VPN?", "Remove Orvik VPN?")
                                 : orvik::tr("Сменить IP-адрес сервера?", "Change the server's IP address?");
    const QString message = danger ? orvik::tr("Программа и её настройки будут удалены с этого компьютера.",
                                               "The program and its settings will be removed from this computer.")
                                   : orvik::tr("Смена платная и занимает несколько минут; текущие подключения прервутся.",
                                               "The change is paid and takes a few minutes; current connections will drop.");
    const QString confirm = danger ? orvik::tr("Удалить", "Remove") : orvik::tr("Сменить", "Change");
    co_await showOvConfirm(window, title, message, confirm, danger);
}

void renderDialogs(const QString& lang, int width) {
    const int height = 800;
    for (bool danger : {false, true}) {
        QWidget* window = windowWith(samplePage(width), width, height);
        auto task = confirmTask(window, danger);
        settle(20);
        // The coroutine hands out no dialog pointer, so the dialog is looked up among the window's
        // children. Finishing its animation keeps the picture independent of timing.
        auto* dialog = window->findChild<OvDialog*>();
        if (dialog)
            dialog->finishAnimation();
        save(window, QStringLiteral("confirm-%1-%2-%3").arg(danger ? QStringLiteral("danger") : QStringLiteral("normal"), lang).arg(width));
        // Dismissing supplies the answer the coroutine waits for; without it waitFor would keep
        // running its event loop. The window is deleted last because the coroutine holds a pointer
        // to it.
        if (dialog)
            dialog->dismiss();
        // The task must outlive its coroutine: wait for the answer before dropping it.
        QCoro::waitFor(std::move(task));
        delete window;
    }
    for (bool error : {false, true}) {
        QWidget* window = windowWith(samplePage(width), width, height);
        OvToastHost::install(window);
        if (error)
            showOvToast(window, orvik::tr("Не удалось установить Orvik Mail: загрузка прервана.",
                                          "Orvik Mail could not be installed: the download was interrupted."),
                        OvToastAction{orvik::tr("Повторить", "Retry"), [] {}}, true);
        else
            showOvToast(window, orvik::tr("Orvik Notes обновлена до 2.5.0", "Orvik Notes was updated to 2.5.0"));
        save(window, QStringLiteral("toast-%1-%2-%3").arg(error ? QStringLiteral("error") : QStringLiteral("ok"), lang).arg(width));
        delete window;
    }
}

} // namespace

int main(int argc, char** argv) {
    // QApplication loads its platform plugin while being constructed, so the default has to be in
    // the environment before that. A platform chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication takes argc by reference and removes the options Qt knows, so what is counted
    // here is the program name and OUT.
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui-gallery OUT\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(g_out)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // Settings live in a throw-away data directory: the gallery switches the language.
    QTemporaryDir data;
    // Has to come before AppPaths::init(), so that the paths can follow the temporary directory,
    // which data removes when main returns.
    qputenv("LOCALAPPDATA", data.path().toLocal8Bit());
    // waitFor runs an event loop until the coroutine is done, so QApplication must exist already.
    // Settings are loaded after the paths are set up, and the theme is applied before the first
    // widget is built.
    QCoro::waitFor(AppPaths::init());
    AppSettings::instance().load();
    applyOrvikTheme();
    // Each language and width pair writes 7 files: controls, marks, glass, two confirmations and
    // two toasts. Two languages at two widths make 28, the count printed at the end of a full run.
    for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("en")}) {
        AppSettings::instance().setLocale(lang);
        for (int width : {1280, 400}) {
            renderControls(lang, width);
            renderMarks(lang, width);
            renderGlass(lang, width);
            renderDialogs(lang, width);
        }
    }
    std::printf("%d files\n", g_written);
    return 0;
}
