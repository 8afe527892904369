/*
 * Turns a compact, hand-written description of five string tables into full row lists and looks a
 * table up by its list name. Each table is written as short specs (one key, a run of numbered
 * keys, a fixed text, an empty row), which are expanded in order, so a row's place in the result
 * follows from everything written before it. The expansion happens once, on the first request, and
 * the result is kept for the rest of the program. Lookups go through the same accessor, so they
 * need no set-up call and the pointers they give refer to that one shared list.
 */
#include "port/data/port_string_rows.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// A row as the tables are written down: a key, a run of numbered keys, a literal, or a blank row.
struct RowSpec {
    // Has no default, and the helpers below fill the struct by position, so a field added or moved
    // here means changing their brace lists too. The kind decides which of the other fields
    // expand() reads.
    enum Kind { kKey, kRun, kLiteral, kBlank } kind;
    // The whole key, the prefix of a run, or the text itself, depending on the kind. The pointer
    // is borrowed and nothing is copied until expand(), so it must point at something that lives
    // that long, as the string literals in the tables do.
    const char* text   = "";
    // First number of a run; zero is a valid start, as in run("strNATION_VELKAR_", 0, 7), which
    // makes eight rows.
    int         from   = 0;
    // Last number of a run, itself included.
    int         to     = 0;
    // Read for single keys alone; the other helpers leave it at 0, and expand() passes 0 for the
    // keys of a run.
    int         spaces = 0;  // blanks appended to the string
};

// With no second argument the row gets no trailing blanks. key("zlMAP", 2) ends up as a row with
// key "zlMAP" and a suffix of two blanks; the blanks never become part of the key.
RowSpec key(const char* k, int spaces = 0) {
    return {RowSpec::kKey, k, 0, 0, spaces};
}

// Cannot carry trailing blanks. A numbered key that needs them has to be taken out of its run and
// written alone, which is why histEXPVELKAR_1 stands as a key with one blank before
// run("histEXPVELKAR_", 2, 4).
RowSpec run(const char* prefix, int from, int to) {
    return {RowSpec::kRun, prefix, from, to, 0};
}

// The text goes into the row as it stands instead of naming a key. A hex escape takes in every hex
// digit after it, so a text such as the help table's "\x04" followed by "F1" must stay split into
// separate pieces: joined, the F and the 1 would be read as part of the escape.
RowSpec literal(const char* text) {
    return {RowSpec::kLiteral, text, 0, 0, 0};
}

// Holds a place in the table with no key and an empty text. Removing one would move every later
// row of that table up by one.
RowSpec blank() {
    return {RowSpec::kBlank, "", 0, 0, 0};
}

// One table in its written form. It is only a view used while the tables are being built; what
// callers get is the expanded StringRowTable.
struct TableSpec {
    const char*                    tbl;
    const char*                    xml;
    // The name find_string_row_table() compares against, which can differ from the file name: the
    // table of "rez\\gluHist.tbl" is found as "gluhist".
    const char*                    list;
    // An initializer_list does not own its elements. The array behind it lives as long as the
    // TableSpec object initialized with the braces, and copying a TableSpec copies only the view,
    // so a spec must not be returned or stored beyond the array it was written in.
    std::initializer_list<RowSpec> rows;
};

// Takes the key by value so that the string built for each number of a run can be moved into the
// row instead of copied. The literal field is left untouched, which keeps key rows apart from text
// rows.
StringTableRow key_row(std::string k, int spaces) {
    StringTableRow row;
    row.key = std::move(k);
    // The test also keeps a negative count away from the cast below, where it would turn into an
    // enormous size.
    if (spaces > 0) {
        row.suffix = std::string(static_cast<size_t>(spaces), ' ');
    }
    return row;
}

// Walks the specs once and appends to one list, so the output order is the written order. A key, a
// literal and a blank give one row each, and a run gives to - from + 1. The rows hold their own
// strings, so they stay valid after the specs are gone.
std::vector<StringTableRow> expand(std::initializer_list<RowSpec> row_specs) {
    std::vector<StringTableRow> rows;
    for (const RowSpec& s : row_specs) {
        // There is no default case: a kind added to the enum without a case here would silently
        // give no row and shift all the rows after it.
        switch (s.kind) {
            case RowSpec::kKey:
                rows.push_back(key_row(s.text, s.spaces));
                break;
            case RowSpec::kRun:
                // Both ends are included, so run("gameMapERA", 1, 7) gives seven rows, and a run
                // whose start is above its end gives none.
                for (int i = s.from; i <= s.to; ++i) {
                    // The number is written in plain decimal without leading zeros:
                    // run("histSKOR_", 1, 10) goes from "histSKOR_1" to "histSKOR_10". Keys with
                    // letters after the number, such as "histEXPVELKAR_5a", therefore cannot come
                    // from a run and are written singly.
                    rows.push_back(key_row(std::string(s.text) + std::to_string(i), 0));
                }
                break;
            // Blank rows share this path because blank() sets the text to "", so they come out as
            // a literal of length zero with key and suffix never assigned.
            case RowSpec::kLiteral:
            case RowSpec::kBlank: {
                StringTableRow row;
                // The string is built from a C pointer and so ends at the first zero byte. Control
                // bytes such as the \x04 and \x02 in the help table pass through unchanged, but a
                // text with a zero byte inside would be cut there.
                row.literal = std::string(s.text);
                rows.push_back(std::move(row));
                break;
            }
        }
    }
    return rows;
}

}  // namespace

// The returned reference is to the same list on each call, so callers may keep it, or pointers to
// its elements, without copying. The list is const and is not resized after it is built.
const std::vector<StringRowTable>& string_row_tables() {
    // A function-local static is initialized on the first call, and the language makes other
    // threads that arrive meanwhile wait for it to finish. The lambda lets the list be filled step
    // by step and still be const afterwards.
    static const std::vector<StringRowTable> tables = [] {
        // The row counts in the comments are of expanded rows, not of entries. The help table has
        // five entries: one key, a run of 6, one literal, the run 8 to 50 with 43, and a last key,
        // which makes 1 + 6 + 1 + 43 + 1 = 52. There the literal fills the place between
        // STR_HELP_1_6 and STR_HELP_1_8, so counting from 0 it is row 7 and row 8 is STR_HELP_1_8.
        // An insertion or removal in the middle moves all the rows behind it.
        const TableSpec written[] = {
            // glue: 202 rows
            {"rez\\gluAll.tbl",
             "rez\\gluAll.xml",
             "gluall",
             {key("mainEDITORGONE"),
              blank(),
              key("mainFULLLABEL_s"),
              key("scoreUNITS"),
              key("scoreINFRASTRUCTURE"),
              key("scoreRESOURCES"),
              key("scoreUBUILT"),
              key("scoreUKILLED"),
              key("scoreULOST"),
              key("scoreSBUILT"),
              key("scoreSDESTROYED"),
              key("scoreSLOST"),
              key("scoreRGASES"),
              key("scoreRMINERALS"),
              key("scoreRSPENT"),
              key("scoreTIME_s"),
              key("scoreLOST"),
              key("scoreWON"),
              key("scoreDRAW"),
              key("scoreDISCONNECT"),
              key("scoreUNDECIDED"),
              key("loadCONFIRMDELETE"),
              key("loginNEWCHAR"),
              key("loginDELCHAR"),
              key("loginNAMEEXISTS"),
              key("loginTOOMANY"),
              key("loginCREATEERROR"),
              key("gameUpOneLevel"),
              key("gameSaveGames"),
              key("gamePlayers"),
              key("gamePlayersText_cs"),
              key("gameMapSize"),
              key("gameMapSizeText_cs"),
              key("gameMapERAText_cs"),
              key("gameOpponents"),
              key("gameOpponentsText_cs"),
              key("gameHumans"),
              key("gameHumansText_cs"),
              key("gameMapERA"),
              run("gameMapERA", 1, 7),
              key("saveTITLE"),
              key("saveMAPNAME_s"),
              key("gameMAPERROR"),
              key("gameAUTHREQUIRED"),
              key("gameINVALIDMAP"),
              key("gameCREATEERROR"),
              key("gameCREATEEXISTS"),
              key("gameBADGAMETYPE"),
              key("gameTOOMANYGAMES"),
              key("gameNETWORKERROR"),
              key("gameNEEDOPPONENT"),
              key("gameNEEDHUMAN"),
              key("gameMAPDEFAULTONLY"),
              key("maperrorHIGHERVERSION"),
              key("maperrorTITLE"),
              key("maperrorLONGNAME"),
              key("maperrorINVALID"),
              key("saveerrorTITLE"),
              key("saveerrorLONGNAME"),
              key("saveerrorINVALID"),
              key("saveerrorVERSION"),
              key("modemPHONEBOOK"),
              key("modemENTRY"),
              key("modemNEWENTRY"),
              key("modemCONFIRMDELETE"),
              key("modemREPLACEENTRY_s"),
              key("modemTOOMANYENTRIES"),
              key("modemINITERROR"),
              key("modemNOMODEMS"),
              key("modemVERSIONERROR"),
              key("modemNOANSWERERROR"),
              key("modemNETWORKERROR"),
              key("modemBUSYERROR"),
              key("modemOFFERROR"),
              key("modemJOINERROR"),
              key("modemCONFIRMHANGUP"),
              key("modemDESCRIPTION"),
              key("modemGAMENAME_u"),
              key("gameSLOWEST"),
              key("gameSLOWER"),
              key("gameSLOW"),
              key("gameNORMAL"),
              key("gameFAST"),
              key("gameFASTER"),
              key("gameFASTEST"),
              key("gameSHOWALL"),
              key("gameSPEED"),
              key("conANSWER"),
              key("conCALL"),
              key("conMODEM"),
              key("conDIRECT"),
              key("conIPX"),
              key("conCNDG"),
              key("conMODEM_d"),
              key("conDIRECT_d"),
              key("conIPX_d"),
              literal("Requirements: TCP/IP networking, with every computer on the same local network."),
              key("conSUPPORTED"),
              key("conIPX_ext"),
              key("conCNDG_ext"),
              key("conMODEM_ext"),
              key("conDIRECT_ext"),
              key("conPROVERROR"),
              key("chatPLAYERJOINED_s"),
              key("chatPLAYERLEFT_s"),
              key("chatDISTERROR"),
              key("chatASSIGNTEAMS"),
              key("chatONESIDE"),
              key("chatFILETRANSFERRING"),
              key("chatBOOTED"),
              key("chatBANNED"),
              key("chatSLOTCLOSED"),
              key("chatHOSTLEFT"),
              key("chatUNJOINABLE"),
              key("chatVERSIONMISMATCH"),
              key("chatINVALIDSAVE"),
              blank(),
              key("chatINVALIDMAP"),
              key("chatFDERROR"),
              key("chatCONFIRMBOOT_s"),
              key("chatPLAYERS"),
              key("chatCOMPUTERSLOT"),
              key("chatNEUTRALSLOT"),
              key("chatSECONDS"),
              key("chatSOON"),
              key("slotCOMPUTER"),
              key("slotOPEN"),
              key("slotCLOSED"),
              key("slotBAN"),
              key("zlMAP", 2),
              key("zlCREATOR", 2),
              key("zlTYPE", 2),
              key("zlSPEED", 2),
              key("zlTIME"),
              key("zlAM"),
              key("zlPM"),
              key("zlCREATEEXISTS"),
              key("zlNAMENEEDED"),
              key("zlMAPNEEDED"),
              key("zlPASSWORDNEEDED"),
              key("zlNOLADDER"),
              blank(),
              key("zlCANTJOIN"),
              key("zlRESTRICTEDCHANNEL"),
              key("profLADDERGAMES"),
              key("profNORMALGAMES"),
              key("profRATINGTITLE"),
              key("profRANKTITLE"),
              key("profUNRATED"),
              key("profLASTGAMETITLE"),
              key("profRANK_s"),
              key("profUNRANKED"),
              key("profRATINGHIGH_s"),
              key("profRANKHIGH_s"),
              key("profRECORD_ss"),
              key("profDISCONNECTS_s"),
              key("profNEVERPLAYED"),
              key("profNOINFORMATION"),
              key("ladNOPENALTY"),
              key("ladASLOSS"),
              blank(),
              blank(),
              blank(),
              key("gluSELECTTYPE"),
              key("gameTYPEDISABLED"),
              key("tvbSIDES"),
              key("tvbTEAMONE"),
              key("tvbTEAMTWO"),
              key("tvbSWITCHWITH"),
              key("tvbMOVETO"),
              key("scoreReplaySavedStr"),
              literal("Replay"),
              key("saveReplayDialogTitle"),
              key("replayChatTitle"),
              key("replayEndGame"),
              key("visionDialogTitle"),
              key("visionRevealAll"),
              key("zlREPLAYPASSWORDNEEDED"),
              key("conGatewayInfo"),
              key("gameNOTENOUGHPLAYERS"),
              key("gameMAPTOOSMALL"),
              key("replayEndGameButton"),
              key("conUDP"),
              key("conUDP_d"),
              key("conUDP_ext"),
              key("zlNoTourn"),
              key("gameTournAuthRequired"),
              blank(),
              key("gameTournTwoPlayers"),
              key("gameTournNoAshenRim"),
              key("gameTournRequireAshenRim"),
              key("slotPublic"),
              key("slotPublic2"),
              key("profWINS"),
              key("profLOSSES"),
              key("chatSECOND")}},
            // network: 168 rows
            {"rez\\network.tbl",
             "rez\\network.xml",
             "network",
             {key("strDELETE_ERR_s"),
              key("strREPLACE_ERR_s"),
              key("strCONFIRM_REPLACE_s"),
              key("strCONFIRM_DELETE_s"),
              key("strSAVE_TOO_MANY_ERR"),
              key("strRESERVED_FILENAME"),
              key("strSKOR"),
              key("strVELKAR"),
              key("strAURELIC"),
              key("strRANDOM"),
              key("strCOMPUTER"),
              key("strHOURS"),
              key("strHOUR"),
              key("strMINUTES"),
              key("strMINUTE"),
              key("strCONTINUEWARNING"),
              key("strBADFILECHARS"),
              key("errCANTPLACE_sdd"),
              run("strTEAM", 1, 4),
              run("strFORCE", 1, 4),
              key("strOBSERVER"),
              key("strOBSERVERS"),
              run("strNATION_VELKAR_", 0, 7),
              run("strNATION_SKOR_", 0, 7),
              run("strNATION_AURELIC_", 0, 7),
              key("strELIMINATED_s"),
              key("strELIMINATED_d"),
              key("strLEFTGAME"),
              key("strDROPPED"),
              key("strPAUSED_sd"),
              key("strRESUMED_s"),
              key("strMSGSENT"),
              key("strEXITBLOCKED"),
              key("strMAXUNITS"),
              key("strCANTCREATE"),
              key("strTARGET"),
              key("strLOCATION"),
              key("strCHEATON"),
              key("strCHEATOFF"),
              key("strNEW_OBSERVER_REMOTE"),
              key("strNEW_OBSERVER_LOCAL"),
              key("strFIRSTLATENCY_s"),
              key("strFIRSTLATENCY_s_1"),
              key("strFIRSTLATENCY_s_2"),
              key("strDEFAULTNAME"),
              key("strILLEGAL_TEAMS"),
              key("strPLAYER_JOINED"),
              key("strPLAYER_LEFT"),
              key("strPLAYER_WAS_DROPPED"),
              key("strIGNORING_PLAYER"),
              key("strUNIGNORING_PLAYER"),
              key("strWHISPER_TO"),
              key("strWHISPER_FROM"),
              key("strERROR_GENERAL_NETWORK"),
              key("strERROR_STANDARD_SNP"),
              key("strERROR_INITIALIZE_PROVIDER"),
              key("strERROR_INVALID_DEVICE"),
              key("strERROR_INVALID_PROVIDER"),
              key("strERROR_REGISTER_EVENTS"),
              key("strERROR_INVALID_PLAYER"),
              key("strERROR_INVALID_CHARACTER"),
              key("strERROR_JOINING_GAME"),
              key("strERROR_JOINING_BAD_VERSION"),
              key("strERROR_SEND_MESSAGE"),
              key("strERROR_CREATE_SINGLE"),
              key("strERROR_INVALID_OPTIONS"),
              key("strERROR_CREATE_MULTI"),
              key("strERROR_NO_SAVE_FILE"),
              key("strERROR_START_GAME_FAILED"),
              key("strERROR_LOAD_MAP"),
              key("strERROR_LOADING_SAVE_FILE"),
              key("strERROR_NO_SAVE_KXM"),
              key("strERROR_FD_STARTUP"),
              key("strERROR_SAVE"),
              key("strERROR_CAMPAIGN_OPTIONS"),
              blank(),
              blank(),
              blank(),
              key("strERROR_CAMPAIGN_LINK"),
              key("strNET_UPGRADE_FAIL"),
              key("strSYNC_ERROR"),
              key("strSAVING", 1),
              key("strSCREEN_CAPTURE_s"),
              key("strZOLO_REPORT_PLAYER"),
              key("strZOLO_REPORT_GAME"),
              key("strZOLO_REPORT_OVERVIEW"),
              key("strZOLO_REPORT_UNITS"),
              key("strZOLO_REPORT_INFRASTRUCTURE"),
              key("strZOLO_REPORT_RESOURCES"),
              key("strOBJ_MELEE"),
              key("strOBJ_GREED_2500"),
              key("strOBJ_GREED_5000"),
              key("strOBJ_GREED_7500"),
              key("strOBJ_GREED_10000"),
              key("strOBJ_SLAUGHTER"),
              key("strOBJ_CTF"),
              key("strOBJ_SUDDENDEATH"),
              key("strCTF_TAKEN_s"),
              key("strCTF_TAKEN_s_1"),
              key("strCTF_RETURNED_s"),
              key("strCTF_RETURNED_s_1"),
              key("strCTF_CAPTURED_s"),
              key("strCTF_CAPTURED_s_1"),
              key("strVOICE_NOT_SETUP"),
              key("strVOICE_MULTI_ONLY"),
              key("strVOICE_NODIRECTSOUND"),
              key("strVOICE_VOXERRORFNF"),
              key("strVOICE_SNDALLOCATED"),
              key("strVOICE_VOXINTERNAL"),
              key("strVOICE_CAPTUREINIT"),
              key("strVOICE_SNDGENERIC"),
              key("strVOICE_VOICEINIT"),
              key("strMUSIC_ON_NETDRIVE"),
              key("strRACE_ERR_SKOR"),
              key("strRACE_ERR_AURELIC"),
              key("strRACE_ERR_VELKAR_EXP"),
              key("strRACE_ERR_SKOR_EXP"),
              run("strNATION_EXP_VELKAR_", 0, 7),
              run("strNATION_EXP_SKOR_", 0, 7),
              run("strNATION_EXP_AURELIC_", 0, 7)}},
            // tips: 104 rows
            {"rez\\tips.tbl",
             "rez\\tips.xml",
             "tips_txt",
             {key("STR_TIP_TUT1", 1),  key("STR_TIP_V1"),
              key("STR_TIP_G1"),       key("STR_TIP_V2"),
              run("STR_TIP_G", 2, 4),  key("STR_TIP_V3"),
              key("STR_TIP_G5", 1),    key("STR_TIP_Ga"),
              key("STR_TIP_V4"),       key("STR_TIP_G6"),
              key("STR_TIP_G7"),       key("STR_TIP_V5"),
              key("STR_TIP_G8"),       key("STR_TIP_G9"),
              key("STR_TIP_V6"),       key("STR_TIP_G10"),
              key("STR_TIP_G11"),      key("STR_TIP_V7"),
              key("STR_TIP_G12"),      key("STR_TIP_G13"),
              key("STR_TIP_V8", 1),    key("STR_TIP_G14"),
              key("STR_TIP_G15"),      key("STR_TIP_V9"),
              key("STR_TIP_G16"),      key("STR_TIP_G17", 1),
              key("STR_TIP_V10"),      key("STR_TIP_G18"),
              key("STR_TIP_G19"),      key("STR_TIP_S1"),
              key("STR_TIP_G20"),      key("STR_TIP_G21"),
              key("STR_TIP_S2"),       key("STR_TIP_G22"),
              key("STR_TIP_G23", 1),   key("STR_TIP_S3"),
              key("STR_TIP_G24"),      key("STR_TIP_G25"),
              key("STR_TIP_S4"),       key("STR_TIP_G26"),
              key("STR_TIP_G27"),      key("STR_TIP_S5", 1),
              key("STR_TIP_G28"),      key("STR_TIP_G29"),
              key("STR_TIP_S6"),       key("STR_TIP_G30"),
              key("STR_TIP_G31"),      key("STR_TIP_S7"),
              key("STR_TIP_G32"),      key("STR_TIP_G33"),
              key("STR_TIP_S8"),       key("STR_TIP_G34"),
              key("STR_TIP_G35"),      key("STR_TIP_S9", 1),
              key("STR_TIP_G36"),      key("STR_TIP_S10"),
              key("STR_TIP_G37"),      key("STR_TIP_A1", 1),
              key("STR_TIP_G38"),      key("STR_TIP_A2"),
              key("STR_TIP_G39"),      key("STR_TIP_A3"),
              key("STR_TIP_G40"),      key("STR_TIP_A4"),
              key("STR_TIP_G41"),      key("STR_TIP_A5"),
              key("STR_TIP_G42"),      key("STR_TIP_A6", 1),
              key("STR_TIP_G43"),      key("STR_TIP_A7"),
              key("STR_TIP_G44"),      key("STR_TIP_A8"),
              key("STR_TIP_G45"),      key("STR_TIP_A9"),
              key("STR_TIP_G46"),      key("STR_TIP_A10", 1),
              key("STR_TIP_G47"),      literal("Press F5 to switch between the classic graphics and HD."),
              run("STR_TIP_XP", 1, 8), run("STR_TIP_XT", 1, 4),
              key("STR_TIP_XT5a"),     key("STR_TIP_XT5b"),
              key("STR_TIP_XT6"),      key("STR_TIP_XT8", 1),
              key("STR_TIP_XZ1"),      key("STR_TIP_XZ3", 1),
              key("STR_TIP_XZ4"),      key("STR_TIP_XZ5", 1),
              run("STR_TIP_XZ", 6, 8), key("STR_LAST_TIP")}},
            // history: 87 rows
            {"rez\\gluHist.tbl",
             "rez\\gluHist.xml",
             "gluhist",
             {run("histVELKAR_", 0, 10),  run("histVFLIC_", 1, 5),     run("histAURELIC_", 1, 10),
              run("histAFLIC_", 1, 5),    run("histSKOR_", 1, 10),     run("histSFLIC_", 1, 5),
              run("histVELKAR_ED", 0, 3), run("histVELKAR_SW", 0, 5),  run("histEXPAURELIC_", 1, 8),
              key("histEXPVELKAR_1", 1),  run("histEXPVELKAR_", 2, 4), key("histEXPVELKAR_5a"),
              key("histEXPVELKAR_5b"),    run("histEXPVELKAR_", 6, 8), run("histEXPSKOR_", 1, 9),
              key("histEXPSKOR_B"),       key("histEXPSKOR_10"),       key("histEXPZFLIC_1"),
              key("histEXPPFLIC_1"),      key("histEXPTFLIC_1")}},
            // help: 52 rows
            {"rez\\help_txt.tbl",
             "rez\\help_txt.xml",
             "help_txt",
             {key("STR_HELP_1"), run("STR_HELP_1_", 1, 6),
              literal("\x04"
                      "F1"
                      "\x02"
                      " - Help Menu"),
              run("STR_HELP_1_", 8, 50), key("STR_HELP_LAST")}},
        };
        std::vector<StringRowTable> built;
        // Expansion has to happen here, while the written array is still alive, because the specs
        // only view its elements.
        for (const TableSpec& t : written) {
            // The braces fill StringRowTable by position: the two file paths, the list name, then
            // the rows. Swapping the strings would still compile, but lookups would then compare
            // against a path.
            built.push_back({t.tbl, t.xml, t.list, expand(t.rows)});
        }
        return built;
    }();
    return tables;
}

// Goes through string_row_tables(), so the first lookup also builds the tables. The result points
// into the shared list: the caller does not own it and must not free it. With five tables a linear
// search is enough.
const StringRowTable* find_string_row_table(const char* list_name) {
    // strcmp must not be given a null pointer, so a null name is answered like an unknown one.
    if (list_name == nullptr) {
        return nullptr;
    }
    for (const StringRowTable& t : string_row_tables()) {
        // The match is exact and case-sensitive, and only the list name counts: "gluall" is found,
        // while "gluAll" and "rez\\gluAll.tbl" are not. The first match wins, so a new table needs
        // a list name of its own or it could never be reached from here.
        if (std::strcmp(t.list, list_name) == 0) {
            return &t;
        }
    }
    // An unknown name, the empty string included, is an ordinary outcome and gives null, so
    // callers have to test the result before using it.
    return nullptr;
}
