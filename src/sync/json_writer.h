#pragma once

#include <QString>

// A JSON text in double quotes with everything JSON requires escaped: the
// quote, the backslash and every control character. Other characters,
// Cyrillic included, are written as they are.
QString json_quote(const QString& text);

// One JSON object written member by member, in the order the members are
// added: the back office reads some bodies by position as well as by name.
// Every value is text, as the back office expects it.
class json_writer {
  public:
    json_writer& add(const QString& name, const QString& value);
    // A nested object as the value of a member.
    json_writer& add_object(const QString& name, const json_writer& object);

    bool empty() const { return members_.isEmpty(); }
    // "{...}"; "{}" for an object without members.
    QString text() const;

  private:
    QString members_;
};
