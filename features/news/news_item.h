#pragma once

#include "features/news/news_entries.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace orvik {

class OrvikMark;
class OvText;

// One entry of the feed: the product's mark, "name version", the date and platforms, and
// what changed. Nothing on it can be pressed; it is one list item for screen readers.
class NewsItem : public QWidget {
    Q_OBJECT
public:
    explicit NewsItem(QWidget* parent = nullptr);

    void sync(const NewsEntry& entry, bool phone);

    OrvikMark* icon() const { return _icon; }
    OvText* titleText() const { return _title; }
    OvText* metaText() const { return _meta; }
    QList<OvText*> changelogTexts() const { return _lines; }
    // Title and line, as a screen reader says the item.
    QString accessibleLabel() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* _row;
    OrvikMark* _icon;
    OvText* _title;
    OvText* _meta;
    QWidget* _linesBox;
    QVBoxLayout* _linesColumn;
    QList<OvText*> _lines;
    QStringList _lineTexts;
    bool _divider = false;

    friend class NewsPage;
};

// The text of the date-and-platform line of an entry.
QString newsMetaLine(const NewsEntry& entry);

} // namespace orvik
