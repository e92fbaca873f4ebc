#pragma once

#include "webservices/api/LMXMLNode.h"

#include <QLatin1String>
#include <QString>

#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace lumora {

// Fills a record from the element children of a reply's element by one table of
// {element name, setter, converter}. Each child whose name is in the table goes through its
// row: the converter turns the child (or its text, for converters that take a string) into
// the setter's value; without a converter the text is stored as it is. Children the table does
// not name are passed over, and where a name comes twice the later child wins.
//
//     static const LMXMLRecordReader<ENVideo> reader{
//         {"title", &ENVideo::setTitle},
//         {"date_found", &ENVideo::setDateFound, &dateWithISO8601CombinedFormat},
//     };
//     reader.read(*video, node);
template <typename Record>
class LMXMLRecordReader {
public:
    class Field {
    public:
        // The child's text, stored as it is.
        template <typename Owner, typename Value>
        Field(const char* element, void (Owner::*setter)(Value))
            : element_(element)
            , read_([setter](Record& record, const LMXMLNode& child) { (record.*setter)(child.stringValue()); })
        {
            static_assert(std::is_base_of_v<Owner, Record>);
        }

        // The child, or its text, through the converter.
        template <typename Owner, typename Value, typename Converter>
        Field(const char* element, void (Owner::*setter)(Value), Converter convert)
            : element_(element)
            , read_([setter, convert](Record& record, const LMXMLNode& child) {
                if constexpr (std::is_invocable_v<Converter, const LMXMLNode&>) {
                    (record.*setter)(std::invoke(convert, child));
                } else {
                    (record.*setter)(std::invoke(convert, child.stringValue()));
                }
            })
        {
            static_assert(std::is_base_of_v<Owner, Record>);
        }

        // A child that fills more than one field of the record (a list of identifiers).
        Field(const char* element, void (*read)(Record& record, const LMXMLNode& child))
            : element_(element)
            , read_(read)
        {
        }

        QLatin1String element() const { return element_; }
        void read(Record& record, const LMXMLNode& child) const { read_(record, child); }

    private:
        QLatin1String element_;
        std::function<void(Record&, const LMXMLNode&)> read_;
    };

    LMXMLRecordReader(std::initializer_list<Field> fields)
        : fields_(fields)
    {
    }

    void read(Record& record, const LMXMLNode& element) const
    {
        for (const LMXMLNode& child : element.elementChildren()) {
            const QString name = child.name();
            for (const Field& field : fields_) {
                if (name == field.element()) {
                    field.read(record, child);
                    break;
                }
            }
        }
    }

private:
    std::vector<Field> fields_;
};

} // namespace lumora
