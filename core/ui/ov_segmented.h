/*
 * Splits a segmented control into an index-based widget part and a thin template that ties indexes
 * to option values. Q_OBJECT does not work in a class template, so signals and painting stay in
 * OvSegmentedBase, and OvSegmented adds just the options and the callback. Values become indexes
 * in setValue on the way in, and indexes become values in tapped on the way out. The owner of the
 * control is expected to answer a callback with setValue if the choice should move.
 */
#pragma once

#include "core/ui/ov_control.h"

#include <QList>

#include <functional>
#include <utility>
#include <vector>

class QHBoxLayout;
class QVariantAnimation;

namespace orvik {

class OvSegmentedBase;

// One segment of an OvSegmented.
class OvSegment : public OvControl {
    Q_OBJECT
public:
    OvSegment(OvSegmentedBase* owner, int index, const QString& label);

    void setSelected(bool selected);
    bool selected() const { return _selected; }
    QString accessibleLabel() const override { return _label; }
    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    bool isCheckable() const override { return true; }
    bool isChecked() const override { return _selected; }
    QSize sizeHint() const override;

public slots:
    void activate() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _paddingV() const;
    OvSegmentedBase* _owner;
    int _index;
    QString _label;
    bool _selected = false;
    // Strength of the selected look, 0 to 1; it trails _selected while the animation runs.
    double _t = 0;
    QVariantAnimation* _animation;
};

// The segmented control without its option type: segments by index.
class OvSegmentedBase : public QWidget {
    Q_OBJECT
public:
    explicit OvSegmentedBase(QWidget* parent = nullptr);

    int count() const { return static_cast<int>(_segments.size()); }
    // QList::value gives a null pointer for an index outside the list, so callers must check the
    // result.
    OvSegment* segment(int index) const { return _segments.value(index); }
    int selectedIndex() const { return _selected; }

protected:
    void setLabels(const QStringList& labels);
    void setSelectedIndex(int index);
    virtual void tapped(int index) = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    // Lets a segment call the protected tapped() of its owner.
    friend class OvSegment;
    QHBoxLayout* _row;
    QList<OvSegment*> _segments;
    int _selected = -1;
};

// A row of segments in the order of `options`; the one whose value equals `value` is
// selected. A tap calls onChanged with the segment's value, also for the selected one.
template <typename T>
class OvSegmented : public OvSegmentedBase {
public:
    using Options = std::vector<std::pair<T, QString>>;

    // The labels are read from _options because the parameter has already been moved from. Labels
    // come before the value, since setValue needs segments to select; onChanged is not called for
    // this initial selection.
    OvSegmented(Options options, T value, std::function<void(T)> onChanged = {}, QWidget* parent = nullptr)
        : OvSegmentedBase(parent), _options(std::move(options)), _onChanged(std::move(onChanged)) {
        QStringList labels;
        for (const auto& option : _options)
            labels << option.second;
        setLabels(labels);
        setValue(value);
    }

    // The search does not stop at the first match, so with equal values at 0 and 2 index 2 is
    // selected. A value that is not among the options gives -1, which clears the selection.
    void setValue(const T& value) {
        int index = -1;
        for (int i = 0; i < static_cast<int>(_options.size()); ++i)
            if (_options[i].first == value)
                index = i;
        setSelectedIndex(index);
    }
    void setOnChanged(std::function<void(T)> onChanged) { _onChanged = std::move(onChanged); }
    const Options& options() const { return _options; }

protected:
    void tapped(int index) override {
        if (_onChanged && index >= 0 && index < static_cast<int>(_options.size())) {
            // The copy keeps the running function alive if the handler replaces _onChanged through
            // setOnChanged.
            auto callback = _onChanged;
            callback(_options[index].first);
        }
    }

private:
    Options _options;
    std::function<void(T)> _onChanged;
};

} // namespace orvik
