// Graph lines, time stamps and save-file sessions.
#include "SimInBand.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "SimScale.h"

std::string GraphLineMessage(double first, double second, double third)
{
    char text[96];
    snprintf(text, sizeof text, "\x1bG%.3f,%.3f,%.3f\r", first, second, third);
    return text;
}

// Curve one is 0.5 ± 0.4 on a sine, curve two is 0.5 ± 0.3 on a slower cosine, and curve three
// ramps from 0 to 0.975 every 40 lines. from lets a later batch continue the same curves.
std::string GraphMessage(int lines, int from)
{
    std::string out;
    for (int i = from; i < from + lines; ++i) {
        double t = i * 0.25;
        out += GraphLineMessage(0.5 + 0.4 * std::sin(t), 0.5 + 0.3 * std::cos(t * 0.7), (i % 40) / 40.0);
    }
    return out;
}

std::string TimestampMessage() { return "\x1bT"; }

std::string LineCommand(const char *word, const std::string &argument)
{
    std::string out = word;
    // With no argument no space is added: "#CSVOFF\r\n".
    if (!argument.empty()) out += " " + argument;
    return out + "\r\n";
}

std::string SaveFileCommandMessage(const std::string &name)
{
    // An empty name gives ESC L and a length byte of 0, the closing form.
    std::string cut = name.substr(0, 255);
    std::string out = "\x1bL";
    out.push_back(static_cast<char>(cut.size()));
    return out + cut;
}

std::string SaveSessionMessage(const char *kind, const std::string &name, int lines)
{
    // kind must not be null. Any kind besides "csv" and "esc" gets the #LOGON form.
    std::string k = kind;
    std::string out;
    if (k == "csv") {
        out += LineCommand("#CSVON", name);
        out += "No;Gross kg;Tare kg;Net kg\r\n";
    } else if (k == "esc") {
        out += SaveFileCommandMessage(name);
    } else {
        out += LineCommand("#LOGON", name);
    }
    for (int i = 1; i <= lines; ++i) {
        // Each line steps the scale first, so successive readings differ and the scale's state
        // moves on.
        ScaleStep();
        char line[128];
        if (k == "csv")
            snprintf(line, sizeof line, "%d;%s;%s;%s\r\n", i, FormatKg(ScaleGross()).c_str(),
                     FormatKg(Scale.tare).c_str(), FormatKg(ScaleNet()).c_str());
        else
            snprintf(line, sizeof line, "%03d %s\r\n", i, ReadingPlain().c_str());
        out += line;
    }
    if (k == "csv") out += LineCommand("#CSVOFF", "");
    else if (k == "esc") out += SaveFileCommandMessage("");
    else out += LineCommand("#LOGOFF", "");
    return out;
}
