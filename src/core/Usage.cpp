/*
 * Holds the program's banner and its option help as ready-made console text. Both functions return
 * pieces that the caller prints in order, adding an end of line after each, so a "\n" at the end
 * of a piece shows as a blank line. The texts are plain literals: a default such as the 2000 ms of
 * -pwrt is written out here and has to be kept in step with the code that applies it by hand.
 */
#include "core/Usage.h"

namespace quarn {

// Built anew on each call. The leading "\n" sets the banner apart from what the console already
// shows, and the one after the dashes leaves a blank line below it. The first literal is wrapped
// in std::string because two character pointers cannot be joined with +.
std::vector<std::string> bannerLines() {
    return {
        std::string("\nTrevik Product Verification File Generator for ZT2.0 [version ") + kVersion +
            "]",
        "-------------------------------------------------------------------\n",
    };
}

// clang-format off
const std::vector<std::string>& usageEntries() {
    // The texts line up at column 16 with tab stops every 8 columns. A switch with its argument
    // takes one tab when it has 8 to 15 characters, counting the leading blank (" -v <filedef>"
    // has 13), and two when it is shorter (" -siml" has 6); continuation lines start with two
    // tabs. Keep the comma after each entry: without it the compiler joins two neighbouring
    // literals into one entry. The list's order is the order of the help.
    static const std::vector<std::string> entries = {
        "Command line options:\n",
        " -v <filedef>\tSpecifies the variant packages that are used as input.\n\t\tIt can be a single VPL file or a pattern that produces\n\t\ta list of variants like *.vpl. Can be omitted if -vf is used.\n",
        " -vf <file>\tPath to a file listing paths to variant packages (VPL files).\n\t\tOnly the variant packages listed in this file are processed.\n",
        " -c <conn>\tSpecifies the connection string for communicating with\n\t\tthe product. The connection string must be in format defined by\n\t\tTrevik Communication API. If there is no -c option used,\n\t\tthe default connection is GRDX_USB. The \"BUS_NAME:\" can be\n\t\tomitted from the string if the bus name is the first parameter.\n\t\tIf there are whitespaces in the definition, the connection is\n\t\tspecified as a string enclosed in \" \".\n",
        " -cs <args>\tActivates connection sharing. The arguments should follow the\n\t\tfollowing pattern: <TcpPortNumber>,<Mode>,<MaxNumberOfClients>\n\n\t\tExample:  -cs 10300,rw,1\n\n\t\tValid values for <Mode> are:\n\n\t\tr\tread only mode\n\t\trw\tfull control mode\n",
        " -siml\t\tWrite SIM lock. If the -psiml option is omitted the path to the\n\t\tSIM lock file is retrieved from the VPL file list.\n",
        " -po <path>\tSpecifies the path of the generated *.spr verification files.\n\t\tThe current directory is default.\n",
        " -pl <path>\tSpecifies the path of the generated log file.\n\t\tThe current directory is default.\n",
        " -pa <path>\tSpecifies the path of Trevik Product API root DLL. Note that the\n\t\tname of the root DLL (usually pa_root.dll) must be included in\n\t\tthe path. By default, the same Product API that comes with\n\t\tTamber is used.\n",
        " -psiml <path>\tSpecifies the path to the SIM lock file. Not needed if the\n\t\tSIM lock file is mentioned in the VPL. Overrides the VPL\n\t\tdefinition if both are used.\n",
        " -prdc <path>\tSpecifies the path to the R&D certificate file. Needed when\n\t\twriting SIM locks, unless an R&D certificate is already present\n\t\tin the phone. If QUARN writes the R&D certificate, then QUARN\n\t\talso erases the R&D certificate after the SIM lock is written.\n\t\tIf the R&D certificate was already present, then QUARN does not\n\t\tremove the certificate.\n",
        " -padl <path>\tSpecifies the path to ADL loader files. This option is useful\n\t\twhen:\n\n\t\t\t* USB flashing is performed\n\t\t\t* ADL loader is not integrated in phone SW image\n",
        " -sf\t\tSkip flashing.\n",
        " -ss\t\tSkip settings.\n",
        " -sv\t\tSkip SPR file generation.\n",
        " -smcu\t\tSkip MCU image flashing.\n",
        " -a\t\tAbort on first failure. The default behavior is to process all\n\t\tvariant packages even if there are errors.\n",
        " -r <n>\t\tRetry count for flashing. The default value is 1, which means\n\t\tthat flashing is tried only once.\n",
        " -pin <code>\tSmart card PIN code for flashing KALO products.\n",
        " -pwrd\t\tPower down terminal between flashing variants.\n",
        " -pwrt <value>\tPower down time. Number of milliseconds to wait between power\n\t\tdown and power up between flashing variants. Default value is\n\t\t2000 ms.\n",
        " -onto <value>\tTimeout value when waiting for product to come online.\n\t\tMeasured in milliseconds. This value is added to timeout given \n\t\tin variant package (product configuration).\n\t\tIf the variant package does not specify a default value, then \n\t\tthe timeout is the given value plus 50000 ms.\n",
        " -spc\t\tSkip product check during flash. This can be useful when \n\t\tflashing dead product with prommer.\n",
        " -swvpl\t\tSW version is read from VPL file and added into SPR file name.\n",
        " -smmc \t\tSkip memory card content flashing. This option requires \n\t\toption -smcu.\n",
        "\nUsage example:\n\nquarn.exe -v \"C:\\Products\\KV-31\\KV31_*.vpl\" -c \"USB\" -po \"C:\\Products\\SprFiles\"",
        // The entries added after the example: a blank line sets them apart from it.
        "\n -check\t\tChecks every variant package as a run would use it, without\n\t\tconnecting to a phone: the package loads, its flash files can be\n\t\tread, its main image gives a known product generation and, with\n\t\t-siml, its SIM lock file is found and valid.\n",
        " -pr <path>\tAppends a machine-readable run report to the given file, in\n\t\tJSON Lines: one record when the run starts, one per variant\n\t\tpackage when it ends, and one when the run ends.\n",
    };
    // The list is static, built on the first call and shared by later ones, so the reference stays
    // valid after the return.
    return entries;
}
// clang-format on

} // namespace quarn
