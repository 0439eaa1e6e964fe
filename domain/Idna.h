#pragma once

#include <string>
#include <string_view>

namespace bootwell {

// IDNA 2008 through libidn2, as the registries and today's mail clients
// read a name: the input normalised and mapped as UTS #46 lays down,
// keeping "ß" and final sigma as the letters they are.
class Idna {
public:
    // What a conversion came to: the text, or why there is none.
    struct Converted {
        enum class Fault { None, LabelTooLong, NameTooLong, Refused };
        Fault Problem = Fault::None;
        std::string Text;
    };

    // A name in UTF-8 in its ASCII form: "bücher.example" is
    // "xn--bcher-kva.example".
    static Converted ToAscii(std::string_view name);
    // An ASCII form with its A-labels decoded, in UTF-8.
    static Converted ToUnicode(std::string_view ascii);
};

}  // namespace bootwell
