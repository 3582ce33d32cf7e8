// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QWidget>

#include <array>
#include <functional>

class TkvOctetEdit;

// Four-field IPv4 entry box: four octet fields with dots between them, drawn as one
// line edit and one tab stop. Inside it the user moves between fields by typing
// three digits or a full stop, with the arrow keys, and with Backspace at a field's
// start; Tab and Shift+Tab leave it. The control keeps its own cache of the four
// octets (Field1..Field4), separate from what the fields show (Value): writing a
// FieldN shows the whole cache, ClearAddress empties the fields but keeps the
// cache, and only user edits bring the cache in line with the fields.
class TkvIPAddress : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool Blank READ Blank)
    Q_PROPERTY(quint8 Field1 READ Field1 WRITE setField1)
    Q_PROPERTY(quint8 Field2 READ Field2 WRITE setField2)
    Q_PROPERTY(quint8 Field3 READ Field3 WRITE setField3)
    Q_PROPERTY(quint8 Field4 READ Field4 WRITE setField4)
    Q_PROPERTY(quint32 Value READ Value)

public:
    explicit TkvIPAddress(QWidget *parent = nullptr);
    ~TkvIPAddress() override;

    // True when all four fields are empty.
    bool Blank() const;

    // The cached octets; reading never looks at the fields.
    quint8 Field1() const { return m_octets[0]; }
    quint8 Field2() const { return m_octets[1]; }
    quint8 Field3() const { return m_octets[2]; }
    quint8 Field4() const { return m_octets[3]; }
    void setField1(quint8 value) { setField(0, value); }
    void setField2(quint8 value) { setField(1, value); }
    void setField3(quint8 value) { setField(2, value); }
    void setField4(quint8 value) { setField(3, value); }

    // The address the fields show, first octet in the top byte; an empty field is 0.
    quint32 Value() const;

    // Empties the four fields; the cached octets keep their values.
    void ClearAddress();

    // A field (index 0 is Field1) was changed by the user. Indexes 0..3 store the low
    // byte of value in the cache; every index is passed on in OnFieldChange.
    void fieldChangedNotification(int index, int value);

    QSize sizeHint() const override;

Q_SIGNALS:
    void OnChange();
    void OnEnter();
    void OnExit();
    void OnFieldChange(int field, int value);

protected:
    // Runs inside the constructor while Creating is set, once the fields exist and
    // before the cache is pushed into them. Virtual calls cannot reach a subclass
    // from a base constructor, hence a function rather than an override.
    using CreationHook = std::function<void(TkvIPAddress &)>;
    TkvIPAddress(QWidget *parent, const CreationHook &whileCreating);

    bool isCreating() const { return Creating; }

    // Any field's text changed; silent while the control is being created.
    void changeNotification();

    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class TkvOctetEdit;

    enum class Caret { SelectAll, AtStart, AtEnd };

    void setField(int index, quint8 value);
    void PushAddress();
    void focusField(int index, Caret caret);
    void completeField(int index, bool advance);
    bool pasteAddress(const QString &text);
    void fillAddress(const std::array<int, 4> &octets);
    void applicationFocusChanged(QWidget *now);

    bool Creating = false;
    std::array<quint8, 4> m_octets{};
    std::array<TkvOctetEdit *, 4> m_fields{};
    bool m_focusInside = false;
    bool m_steppingOut = false; // the control holds the focus only to step past its fields
    QMetaObject::Connection m_focusConnection;
};
