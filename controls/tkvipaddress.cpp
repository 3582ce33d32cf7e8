// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "tkvipaddress.h"

#include "protocol/ipv4.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr int FieldCount = 4;
constexpr int MaxOctet = 255;
constexpr int OctetDigits = 3;

// What a field stands for: an empty field is 0, anything over 255 counts as 255.
int shownOctet(const QLineEdit *field)
{
    return std::min(field->text().toInt(), MaxOctet);
}

using Octets = std::array<int, FieldCount>;

// A whole dotted address, blanks around it allowed; each part is 1 to 3 digits and
// counts as a field does.
std::optional<Octets> parseDottedAddress(const QString &text)
{
    const std::optional<Ranvo::Ipv4Octets> address = Ranvo::ParseIpv4(text.trimmed(), Ranvo::OctetForm::Capped);
    if (!address)
        return std::nullopt;
    Octets octets{};
    std::copy(address->begin(), address->end(), octets.begin());
    return octets;
}

// Up to three digits. A whole dotted address that arrives as one insertion (Paste
// from the context menu, a middle click) is let in as well: the field keeps its own
// octet of it and sets the address aside for the control to spread over all four.
class OctetValidator : public QValidator
{
public:
    OctetValidator(int index, std::optional<Octets> *pendingAddress, QObject *parent)
        : QValidator(parent)
        , m_index(index)
        , m_pendingAddress(pendingAddress)
    {
    }

    State validate(QString &input, int &pos) const override
    {
        if (const auto octets = parseDottedAddress(input)) {
            *m_pendingAddress = octets;
            input = QString::number((*octets)[m_index]);
            pos = int(input.size());
            return Acceptable;
        }
        if (input.size() > OctetDigits)
            return Invalid;
        for (const QChar c : input) {
            if (c < u'0' || c > u'9')
                return Invalid;
        }
        return Acceptable;
    }

private:
    const int m_index;
    std::optional<Octets> *m_pendingAddress;
};

} // namespace

// One octet field. It hands the keys that move between fields, a pasted or dropped
// dotted address and the end of a field to its TkvIPAddress.
class TkvOctetEdit : public QLineEdit
{
public:
    TkvOctetEdit(TkvIPAddress *owner, int index)
        : QLineEdit(owner)
        , m_owner(owner)
        , m_index(index)
    {
        setValidator(new OctetValidator(index, &m_pendingAddress, this));
    }

    void detach() { m_owner = nullptr; }

    bool hasPendingAddress() const { return m_pendingAddress.has_value(); }
    std::optional<Octets> takePendingAddress() { return std::exchange(m_pendingAddress, std::nullopt); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_owner && handleKey(event)) {
            event->accept();
            return;
        }
        const qsizetype before = text().size();
        QLineEdit::keyPressEvent(event);
        if (m_owner && before < OctetDigits && text().size() == OctetDigits)
            m_owner->completeField(m_index, true);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        if (m_owner)
            m_owner->completeField(m_index, false);
    }

    void dropEvent(QDropEvent *event) override
    {
        // Unlike the validator's way in, this works whatever the field holds already.
        const QMimeData *data = event->mimeData();
        if (m_owner && data && data->hasText() && m_owner->pasteAddress(data->text())) {
            event->acceptProposedAction();
            return;
        }
        QLineEdit::dropEvent(event);
    }

private:
    bool handleKey(QKeyEvent *event)
    {
        if (event->matches(QKeySequence::Paste)) {
            // Unlike the validator's way in, this works whatever the field holds already.
            if (!m_owner->pasteAddress(QGuiApplication::clipboard()->text()))
                paste();
            return true;
        }
        const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
        if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        switch (event->key()) {
        case Qt::Key_Comma:
            if (!keypad) // the keypad's decimal key gives a comma in some layouts
                return false;
            Q_FALLTHROUGH();
        case Qt::Key_Period:
            // After "192" the caret has already jumped on: the dot the user types next
            // belongs to that jump, so a field with nothing typed in it stays put.
            if (!text().isEmpty() && selectedText() != text())
                m_owner->focusField(m_index + 1, TkvIPAddress::Caret::SelectAll);
            return true;
        case Qt::Key_Backspace:
            if (!text().isEmpty())
                return false;
            m_owner->focusField(m_index - 1, TkvIPAddress::Caret::AtEnd);
            return true;
        case Qt::Key_Left:
            if (m_index == 0 || hasSelectedText() || cursorPosition() != 0)
                return false;
            m_owner->focusField(m_index - 1, TkvIPAddress::Caret::AtEnd);
            return true;
        case Qt::Key_Right:
            if (m_index == FieldCount - 1 || hasSelectedText() || cursorPosition() != text().size())
                return false;
            m_owner->focusField(m_index + 1, TkvIPAddress::Caret::AtStart);
            return true;
        default:
            return false;
        }
    }

    TkvIPAddress *m_owner;
    const int m_index;
    std::optional<Octets> m_pendingAddress;
};

TkvIPAddress::TkvIPAddress(QWidget *parent)
    : TkvIPAddress(parent, CreationHook{})
{
}

TkvIPAddress::TkvIPAddress(QWidget *parent, const CreationHook &whileCreating)
    : QWidget(parent)
{
    Creating = true;
    m_octets = {0, 0, 0, 0};
    setAccessibleName(tr("IP address"));

    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(frame + 1, frame, frame + 1, frame);
    layout->setSpacing(0);

    for (int i = 0; i < FieldCount; ++i) {
        if (i > 0) {
            auto *dot = new QLabel(QStringLiteral("."), this);
            dot->setTextFormat(Qt::PlainText);
            dot->setAlignment(Qt::AlignCenter);
            dot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            layout->addWidget(dot);
        }
        auto *field = new TkvOctetEdit(this, i);
        field->setObjectName(QStringLiteral("field%1").arg(i + 1));
        field->setAccessibleName(tr("Octet %1 of 4").arg(i + 1));
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        // The control as a whole is one tab stop; a click still reaches any field.
        field->setFocusPolicy(Qt::ClickFocus);
        field->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000")));
        layout->addWidget(field, 1);
        connect(field, &QLineEdit::textChanged, this, [this, i] {
            changeNotification();
            if (const auto address = m_fields[i]->takePendingAddress())
                fillAddress(*address);
        });
        connect(field, &QLineEdit::textEdited, this, [this, i] {
            // A pasted address is reported field by field once textChanged spreads it.
            if (!m_fields[i]->hasPendingAddress())
                fieldChangedNotification(i, shownOctet(m_fields[i]));
        });
        m_fields[i] = field;
    }

    resize(151, 25);
    setFocusPolicy(Qt::StrongFocus);
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this,
                                [this](QWidget *, QWidget *now) { applicationFocusChanged(now); });

    if (whileCreating)
        whileCreating(*this);
    PushAddress();
    Creating = false;
}

TkvIPAddress::~TkvIPAddress()
{
    // The fields outlive this part of the object: QWidget deletes them later, and
    // focus leaving a dying field must not reach back here.
    disconnect(m_focusConnection);
    for (TkvOctetEdit *field : m_fields) {
        field->detach();
        field->disconnect(this);
    }
}

bool TkvIPAddress::Blank() const
{
    return std::all_of(m_fields.begin(), m_fields.end(),
                       [](const TkvOctetEdit *field) { return field->text().isEmpty(); });
}

quint32 TkvIPAddress::Value() const
{
    quint32 value = 0;
    for (const TkvOctetEdit *field : m_fields)
        value = (value << 8) | quint32(shownOctet(field));
    return value;
}

void TkvIPAddress::ClearAddress()
{
    for (TkvOctetEdit *field : m_fields)
        field->clear();
}

void TkvIPAddress::fieldChangedNotification(int index, int value)
{
    if (index >= 0 && index < FieldCount)
        m_octets[index] = quint8(value & 0xFF);
    Q_EMIT OnFieldChange(index, value);
}

QSize TkvIPAddress::sizeHint() const
{
    return QSize(151, 25).expandedTo(minimumSizeHint());
}

void TkvIPAddress::changeNotification()
{
    if (!Creating)
        Q_EMIT OnChange();
}

void TkvIPAddress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = rect();
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (m_focusInside)
        option.state |= QStyle::State_HasFocus;
    option.features = QStyleOptionFrame::None;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

void TkvIPAddress::focusInEvent(QFocusEvent *event)
{
    // Focus given to the control goes on to its first field, with the reason it
    // came for, so that a field tabbed into has its text selected.
    if (!m_steppingOut)
        m_fields[0]->setFocus(event->reason());
}

bool TkvIPAddress::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab in a field reach here and leave the control as a whole:
    // the step is taken from the control, which comes before its fields in the
    // focus chain and is the one tab stop among them.
    QWidget *field = focusWidget();
    m_steppingOut = true;
    setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    m_steppingOut = false;
    const bool moved = QWidget::focusNextPrevChild(next);
    // Nowhere else to go: the user stays in the field.
    if (hasFocus() && field && isAncestorOf(field))
        field->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return moved;
}

void TkvIPAddress::setField(int index, quint8 value)
{
    m_octets[index] = value;
    PushAddress();
}

void TkvIPAddress::PushAddress()
{
    for (int i = 0; i < FieldCount; ++i)
        m_fields[i]->setText(QString::number(m_octets[i]));
}

void TkvIPAddress::focusField(int index, Caret caret)
{
    if (index < 0 || index >= FieldCount)
        return;
    TkvOctetEdit *field = m_fields[index];
    field->setFocus(Qt::OtherFocusReason);
    switch (caret) {
    case Caret::SelectAll:
        field->selectAll();
        break;
    case Caret::AtStart:
        field->setCursorPosition(0);
        break;
    case Caret::AtEnd:
        field->setCursorPosition(int(field->text().size()));
        break;
    }
}

void TkvIPAddress::completeField(int index, bool advance)
{
    TkvOctetEdit *field = m_fields[index];
    if (field->text().toInt() > MaxOctet)
        field->setText(QString::number(MaxOctet));
    if (advance)
        focusField(index + 1, Caret::SelectAll);
}

bool TkvIPAddress::pasteAddress(const QString &text)
{
    const auto octets = parseDottedAddress(text);
    if (octets)
        fillAddress(*octets);
    return octets.has_value();
}

void TkvIPAddress::fillAddress(const std::array<int, 4> &octets)
{
    for (int i = 0; i < FieldCount; ++i) {
        const QString text = QString::number(octets[i]);
        if (m_fields[i]->text() != text)
            m_fields[i]->setText(text);
    }
    for (int i = 0; i < FieldCount; ++i)
        fieldChangedNotification(i, octets[i]);
    focusField(FieldCount - 1, Caret::AtEnd);
}

void TkvIPAddress::applicationFocusChanged(QWidget *now)
{
    const bool inside = now && (now == this || isAncestorOf(now));
    if (inside == m_focusInside)
        return;
    m_focusInside = inside;
    update();
    if (inside)
        Q_EMIT OnEnter();
    else
        Q_EMIT OnExit();
}
