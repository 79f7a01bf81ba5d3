#pragma once

namespace orvik {

// Sizes (logical pixels), radii and durations of the theme and the controls.
namespace OvMetrics {
// Layout classes.
inline constexpr double phoneBelow = 720;
inline constexpr double desktopFrom = 1100;

// Window shell: title bar, side and bottom navigation, resize grips.
inline constexpr int titleBarHeight = 40;
inline constexpr int titleButtonWidth = 46, titleButtonIcon = 16;
inline constexpr double titleButtonStroke = 1.2;
inline constexpr int sideNavWidth = 232;
inline constexpr int sideNavPaddingH = 12, sideNavTop = 16, sideNavBrandGap = 28;
inline constexpr int sideNavMark = 32, sideNavMarkGap = 12, sideNavMarkInset = 8;
inline constexpr int navEntryHeight = 44, navEntryGap = 4, navEntryRadius = 12;
inline constexpr int navEntryPaddingH = 12, navIcon = 20, navIconGap = 12;
inline constexpr int navServerGap = 16;
inline constexpr int navLabelSize = 14;
inline constexpr int navHighlightMs = 200;
inline constexpr int bottomNavHeight = 72, bottomNavRadius = 24;
inline constexpr int bottomNavSideMargin = 14, bottomNavBottomMargin = 22;
inline constexpr int bottomNavEntryWidth = 64, bottomNavIcon = 22, bottomNavIconTop = 14, bottomNavLabelGap = 6;
inline constexpr int bottomNavLabelSize = 10, bottomNavLabelFade = 12;
inline constexpr int bottomNavBackdropMs = 16; // repaints beneath the bar coalesce into one capture
inline constexpr int resizeGrip = 4, resizeCorner = 12;

// Page frame paddings.
inline constexpr int pageLeft = 48, pageTop = 8, pageRight = 56, pageBottom = 32;
inline constexpr int pagePhoneLeft = 20, pagePhoneTop = 28, pagePhoneRight = 20, pagePhoneBottom = 120;
inline constexpr int pageSubtitleGap = 8;
inline constexpr int pageChildrenGap = 32, pagePhoneChildrenGap = 24;

// Server screen.
inline constexpr int serverFigureMinWidth = 160, serverFigureGap = 24, serverFigureLineGap = 4;
inline constexpr int serverSideWidth = 360, serverSideGap = 48, serverSplitGap = 40, serverPhoneGap = 32;
inline constexpr int serverBlockGap = 24, serverHeadingGap = 12;
inline constexpr int serverRowPaddingV = 10, serverRowGap = 10;
inline constexpr int serverPanelRadius = 18, serverPanelPadding = 18;
inline constexpr int serverJournalTimeWidth = 48, serverJournalGap = 8;
inline constexpr int serverServicesMinWidth = 320; // below this beside the side column, one column

// Settings screen.
inline constexpr int settingRowPaddingV = 16, settingRowGap = 24, settingTextGap = 4;
inline constexpr int settingDescriptionMaxWidth = 560;
inline constexpr int settingTextMinWidth = 280; // narrower: the control goes below the texts
inline constexpr int settingAboutGap = 32, settingAboutLineGap = 6, settingOwnerGap = 16;

// Buttons.
inline constexpr int buttonHeight = 42, buttonCompactHeight = 34;
inline constexpr int buttonPadding = 18, buttonCompactPadding = 12;
inline constexpr int buttonRadius = 14;
inline constexpr int buttonSpinner = 16;
inline constexpr double buttonSpinnerStroke = 1.8;
inline constexpr int buttonSpinnerGap = 8;
inline constexpr int buttonFontSize = 14, buttonCompactFontSize = 13;
inline constexpr double buttonDisabledOpacity = 0.45;
inline constexpr double buttonGlowBlur = 22, buttonGlowHoverBlur = 30;
inline constexpr int buttonAnimationMs = 150;

// Toggle.
inline constexpr int toggleWidth = 44, toggleHeight = 24, toggleRadius = 12, togglePadding = 3, toggleKnob = 16;
inline constexpr int toggleAnimationMs = 180;

// Segmented control.
inline constexpr int segmentedPadding = 3, segmentedRadius = 14;
inline constexpr int segmentPaddingH = 14, segmentPaddingV = 7, segmentPhonePaddingV = 12;
inline constexpr int segmentRadius = 10, segmentFontSize = 13;
inline constexpr int segmentAnimationMs = 150;

// Progress and loading.
inline constexpr int progressHeight = 4, progressRadius = 4;
inline constexpr int loadingSpinner = 24;
inline constexpr double loadingSpinnerStroke = 2;
inline constexpr int loadingLabelGap = 12;
inline constexpr int spinnerTurnMs = 1000;
inline constexpr int indeterminateCycleMs = 1600;

// Empty state.
inline constexpr int emptyPadding = 32, emptyIcon = 32, emptyIconGap = 12, emptyTitleGap = 8;
inline constexpr int emptyMessageMaxWidth = 460, emptyActionGap = 16;

// Notice.
inline constexpr int noticeRadius = 18, noticePadding = 16, noticeIcon = 20, noticeGap = 12;
inline constexpr double noticeFillAlpha = 0.08, noticeBorderAlpha = 0.35;

// State dot.
inline constexpr int dotSize = 8;

// Apps and News screens.
inline constexpr int textActionHeight = 30, textActionPaddingH = 8, textActionRadius = 8, textActionFontSize = 14;
inline constexpr int programIcon = 40, programIconPhone = 36;
inline constexpr int programIconGap = 16, programIconGapPhone = 12;
inline constexpr int programRowPaddingV = 16;
inline constexpr int programStatusWidth = 240; // the status column of the wide layout
// Content width below which the rows and the update block take the phone arrangement:
// beside a status column and the action, the description would wrap word by word.
inline constexpr int programWideRowsFrom = 560;
inline constexpr int programExpandMs = 180;
inline constexpr int programExpandedGap = 12, programParagraphGap = 4;
inline constexpr int progressTextGap = 6;
inline constexpr int updateBlockIcon = 56, updateBlockIconPhone = 48;
inline constexpr int updateBlockRadius = 20, updateBlockPadding = 24, updateBlockPaddingPhone = 16;
inline constexpr int updateBlockGap = 20, updateBlockBottom = 24;
inline constexpr int pageFooterGap = 24;
inline constexpr int newsIcon = 40, newsIconGap = 24, newsIconGapPhone = 16, newsItemPaddingV = 20;

// Focus ring drawn around a control focused from the keyboard.
inline constexpr double focusRingWidth = 1.5;

// Toasts.
inline constexpr int toastMinWidth = 200, toastMaxWidth = 520, toastSideMargin = 24;
inline constexpr int toastBottomMargin = 16;
inline constexpr int toastDurationMs = 3000, toastErrorDurationMs = 6000;
inline constexpr int toastIcon = 18, toastGap = 12, toastRadius = 14;
inline constexpr int toastPaddingH = 16, toastPaddingV = 12;

// Dialogs.
inline constexpr int dialogSideMargin = 16, dialogMaxWidth = 560;
inline constexpr double dialogMaxHeightFraction = 0.88;
inline constexpr int dialogAnimationMs = 200;
inline constexpr double dialogStartScale = 0.97;
inline constexpr int confirmIcon = 22, confirmIconGap = 12, confirmMessageGap = 12;
inline constexpr int confirmButtonsGap = 24, confirmButtonSpacing = 8;

// Glass.
inline constexpr int glassRadius = 28, glassPadding = 24;
inline constexpr double glassBlurSigma = 16;
inline constexpr double glassShadowBlur = 48;
inline constexpr int glassShadowOffsetY = 16;
inline constexpr double glassSheenFraction = 0.2;

// Theme components.
inline constexpr int tooltipDelayMs = 400, tooltipRadius = 10;
inline constexpr int scrollbarThickness = 6, scrollbarRadius = 8;
inline constexpr int checkRadius = 5;
inline constexpr double checkBorderWidth = 1.4;
inline constexpr int menuRadius = 14, snackRadius = 14;
inline constexpr int inputRadius = 14, inputPaddingH = 14, inputPaddingV = 12;
inline constexpr double inputFocusBorder = 1.2;
inline constexpr int iconSize = 20;
inline constexpr int themeAnimationMs = 200;

// Obsidian background.
inline constexpr double obsidianBlobARadius = 260, obsidianBlobASigma = 156;
inline constexpr double obsidianBlobBRadius = 280, obsidianBlobBSigma = 168;
inline constexpr double obsidianWaveWidth = 1.2;

// Wordmark.
inline constexpr int wordmarkSize = 13;
inline constexpr double wordmarkLetterSpacing = 1.3;

// Status screen.
inline constexpr int statusTwoColumnsFrom = 760; // content width for the two-column layout
inline constexpr int statusSideWidth = 340, statusColumnGap = 48, statusSideGap = 32;
inline constexpr int statusBlockGap = 32, statusPhoneBlockGap = 24;
inline constexpr int statusHeadlineMaxWidth = 640, statusDetailMaxWidth = 560;
inline constexpr int statusLoadingHeight = 280;
inline constexpr int stripHeight = 28, stripPhoneHeight = 20;
inline constexpr int stripGap = 3, stripPhoneGap = 2;
inline constexpr int stripRadius = 3, stripPhoneRadius = 2;
inline constexpr int stripCaptionGap = 8;
inline constexpr int statusServerColumn = 150, statusRussiaColumn = 150, statusReplyColumn = 72;
// Below this width of the service column the table falls back to the compact rows.
inline constexpr int statusNameColumnMin = 120;
inline constexpr int statusRowPaddingV = 12, statusCellGap = 8, statusColumnSpacing = 12;
inline constexpr int statusBoxRadius = 20, statusBoxPadding = 20;
inline constexpr int statusIncidentDayColumn = 64;
inline constexpr int statusSilentRefreshMs = 60000;

// Blur radius (as in box shadows) to the Gaussian sigma it stands for.
constexpr double blurToSigma(double blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }
} // namespace OvMetrics

} // namespace orvik
