#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

namespace glucalog {

struct AppPaths;

// Every text line the program shows, by name. Lines from 142 on have no
// built-in text; they come only from the language file.
namespace TextLine {
constexpr int Connecting = 24;
constexpr int FtpSettingInvalid = 55;
constexpr int IdUpdateComplete = 64;
constexpr int Ready = 102;
constexpr int Saved = 107;
constexpr int Searching = 110;
constexpr int FtpConnectFailed = 143;
constexpr int FtpTransferFailed = 144;
constexpr int FtpUploadFinished = 145;
constexpr int FolderNotFoundOrCreated = 166;
constexpr int IdentifierTaken = 171;
constexpr int SaveFolderEmpty = 175;
constexpr int UnitMismatch = 177;
constexpr int IdentifyCodeMismatch = 178;
constexpr int ClockSet = 182;
// The report's page band, captions and meal table.
constexpr int PatientOnPage = 231;      // "Patient"
constexpr int PageOfPages = 232;        // "Page %1 / %2"
constexpr int View24Hours = 233;        // trend and dot views, then the pie's days
constexpr int ViewWeek = 234;
constexpr int ViewPeriod = 235;
constexpr int ViewWorkingDays = 236;
constexpr int ViewNonWorkingDays = 237;
constexpr int ViewAllDays = 238;
constexpr int PieAbove = 239;           // the pie's categories, in slice order
constexpr int PieBelow = 240;
constexpr int PieWithin = 241;
constexpr int PieHypo = 242;
constexpr int MealTableTitle = 243;
constexpr int Breakfast = 244;
constexpr int Lunch = 245;
constexpr int Dinner = 246;
constexpr int MealShareIn = 247;        // "in %1"
constexpr int MealShareBelow = 248;     // "below %1"
constexpr int PlotOuterBand = 249;

// Refusals of an empty report or one with no page chosen.
constexpr int EmptyReport = 250;
constexpr int NoReportPage = 251;

// Screen reader texts.
constexpr int BelowTargetRange = 252;
constexpr int AboveTargetRange = 253;
constexpr int ChooseFolder = 254;
constexpr int SetMeterClock = 255;
constexpr int Year = 256;
constexpr int Month = 257;
constexpr int Day = 258;

// The transfer folder unset, or a file in its place.
constexpr int TransferFolderNotSet = 259;
constexpr int TransferFolderNotAFolder = 260;

// The logbook's FHIR export.
constexpr int FhirJson = 261;
constexpr int FhirWithReport = 262;
constexpr int FhirNoReadings = 263;
constexpr int FhirNoPatient = 264;
constexpr int FhirSystemNotUri = 265; // "%1": the settings' text, "%2": the default used

// Settings that could not be read, and a patient file that names no patient.
constexpr int SettingsFileUnreadable = 266;
constexpr int ReadingsNotSavedSettingsUnreadable = 267;
constexpr int NotAPatientFile = 268;

// A reading whose meter sent an impossible date, in the logbooks.
constexpr int NoValidDate = 269;
// The statistics page's plot: how many readings lie above its scale.
constexpr int PlotAboveScale = 270;      // "%1": the scale's top, "%2": the count

// A download kept beside another reading file of its period; the save folder not there.
constexpr int SecondReadingFile = 271;  // "%1": the file written
constexpr int SaveFolderNotFound = 272; // "%1": the save folder

// The download's progress, and what became of a download that filed nothing.
constexpr int TransferCutOff = 273;
constexpr int TransferStartedOver = 274;
constexpr int MeterHoldsNoReadings = 275;
constexpr int ReadingProgress = 276;    // "Reading %1 of %2"

// A period beside the one of the same length before it: which way a figure
// went, whether that is for the better, and why two periods are not compared.
constexpr int ChangeHigher = 277;
constexpr int ChangeLower = 278;
constexpr int ChangeUnchanged = 279;
constexpr int ChangeBetter = 280;
constexpr int ChangeWorse = 281;
constexpr int PeriodsNotCompared = 282; // "%1": days with readings before, "%2": the least compared

// Another computer sharing the save folder saved first: what a save then says and asks.
constexpr int PatientChangedElsewhere = 283;    // "%1": the patient file
constexpr int PatientDeletedElsewhere = 284;    // "%1": the patient file
constexpr int PatientRegisteredElsewhere = 285; // "%1": the identifier
constexpr int SettingsChangedElsewhere = 286;   // "%1": the settings file
constexpr int ReloadTheirs = 287;
constexpr int OverwriteWithMine = 288;

// The high-contrast choice, the name of the charts' list of intervals and the list of keys (F1).
constexpr int HighContrast = 289;
constexpr int DateIntervalList = 290;
constexpr int KeysTitle = 291;
constexpr int KeyHelp = 292;
constexpr int KeyTab = 293;
constexpr int KeyEnter = 294;
constexpr int KeyArrows = 295;
constexpr int KeyEscape = 296;
constexpr int KeyPages = 297;

// Sending by FTP, FTPS or SFTP: the transfer page's choices, and a server whose
// identity is not trusted.
constexpr int TransferProtocol = 298;
constexpr int ProtocolFtp = 299;
constexpr int ProtocolFtps = 300;
constexpr int ProtocolSftp = 301;
constexpr int HostFingerprint = 302;
constexpr int ForgetFingerprint = 303;
constexpr int NoFingerprint = 304;
constexpr int SshKey = 305;
constexpr int SshKeyHint = 306;
constexpr int ServerIdentityUnknown = 307;
constexpr int ServerIdentityChanged = 308;
constexpr int TrustedFingerprint = 309; // "%1": the fingerprint trusted before
constexpr int ServerFingerprint = 310;  // "%1": the fingerprint the server shows
constexpr int CompareFingerprint = 311;
constexpr int TrustServerQuestion = 312;
constexpr int TrustHostHint = 313;
constexpr int FingerprintStored = 314;
constexpr int NoServerIdentity = 315;
constexpr int ChooseSshKey = 316;

// A patient's history: its entry in the patient list, the comparison page and
// the monthly page of the report.
constexpr int AllReadings = 317;
constexpr int ComparisonTitle = 318;
constexpr int ThisPeriod = 319;
constexpr int PeriodBefore = 320;
constexpr int ChangeColumn = 321;
constexpr int MonthsTitle = 322;
constexpr int MonthColumn = 323;

// The screens' captions and messages, and the logbook's and the report's words.
// The logbook and the report each have their own meal-mark lines.
constexpr int Back = 14;
constexpr int BirthDate = 19;
constexpr int ReportTitle = 21;
constexpr int DataPeriod = 26;
constexpr int DataView = 27;
constexpr int Date = 28;
constexpr int Delete = 35;
constexpr int DeleteQuestion = 36;
constexpr int Deviation = 37;
constexpr int Dot = 41;
constexpr int Download = 42;
constexpr int DownloadDate = 43;
constexpr int Exit = 46;
constexpr int Female = 47;
constexpr int FileSaved = 48;
constexpr int From = 52;
constexpr int Gender = 56;
constexpr int Graph = 59;
constexpr int Hypo = 62;
constexpr int Id = 63;
constexpr int Identify = 65;
constexpr int IdentifyCode = 66;
constexpr int Logbook = 70;
constexpr int Male = 73;
constexpr int Name = 81;
constexpr int NewUser = 83;
constexpr int NoData = 86;
constexpr int Number = 87;
constexpr int NonWorkingDay = 88;
constexpr int Note = 89;
constexpr int Pages = 94;
constexpr int Period = 96;
constexpr int Pie = 97;
constexpr int Print = 100;
constexpr int Report = 103;
constexpr int Save = 105;
constexpr int Search = 109;
constexpr int PeriodRange = 111;
constexpr int DataInterval = 112;
constexpr int Send = 113;
constexpr int Setting = 114;
constexpr int Target = 119;
constexpr int TargetRange = 121;
constexpr int WithinTarget = 122;
constexpr int UpdatedAndSaved = 125;
constexpr int Time = 127;
constexpr int To = 129;
constexpr int UserInformation = 134;
constexpr int Week = 137;
constexpr int WorkingDay = 138;
constexpr int Printed = 146;
constexpr int LogbookBeforeMeal = 147;
constexpr int LogbookAfterMeal = 148;
constexpr int Scale24Hours = 149;
constexpr int TurnMeterOffAndOn = 150;
constexpr int ReportAfterMeal = 155;
constexpr int ReportBeforeMeal = 156;
constexpr int Meal = 157;
constexpr int ExpiredStrip = 158;
constexpr int ControlSolution = 160;
constexpr int NotDeleted = 173;
constexpr int Patients = 184;
constexpr int DeviationTitle = 192;
constexpr int DotTitle = 193;
constexpr int Subtitle = 194;
constexpr int Tagline = 195;
constexpr int LimitNotNumber = 200;
constexpr int SavePdf = 201;
constexpr int PdfSaved = 202;
constexpr int ExportCsv = 203;
constexpr int Statistics = 204;
constexpr int PeriodOfStatistics = 205;
constexpr int Readings = 206;
constexpr int Mean = 209;
constexpr int RiskWords = 224; // the first of four: minimal, low, moderate, high
constexpr int AdrrNote = 228;
constexpr int PlotTitle = 229;
constexpr int BandTitle = 230;
constexpr int BeforeAfter = 18;
constexpr int MonitoringSystem = 20;
constexpr int Comment = 22;
constexpr int Comments = 23;
constexpr int Glucose = 58;
constexpr int Hyperglycemia = 61;
constexpr int Lower = 71;
constexpr int MeterModel = 76;
constexpr int MeterModelName = 77;
constexpr int NameBirthday = 82;
constexpr int Upper = 133;
constexpr int WarningLimits = 135;
// The statistics page's figures.
constexpr int DaysWithReadings = 207;
constexpr int ReadingsPerDay = 208;
constexpr int StandardDeviation = 210;
constexpr int CoefficientOfVariation = 211;
constexpr int Median = 212;
constexpr int Lowest = 213;
constexpr int Highest = 214;
constexpr int InTargetRange = 215;
constexpr int ReadingsBelow = 216;        // "%1": a glucose value with its unit
constexpr int BeforeMealsMean = 217;
constexpr int BeforeMealsShareIn = 218;   // "%1": a range with its unit
constexpr int AfterMealsMean = 219;
constexpr int AfterMealsShareBelow = 220; // "%1": a glucose value with its unit
constexpr int Lbgi = 221;
constexpr int Hbgi = 222;
constexpr int Adrr = 223;
// Built-in captions of the settings screen.
constexpr int Clock12Hour = 0;          // "12h(AM/PM)"
constexpr int Hours24 = 3;              // "24 hour"
constexpr int Clock24Hour = 4;          // "24h"
constexpr int All = 12;                 // "All "
constexpr int AutoPrinting = 13;
constexpr int DateFormat = 29;
constexpr int DateDayMonthYear = 30;
constexpr int DefaultUnit = 32;
constexpr int DefaultDisplay = 33;
constexpr int DefaultPrinter = 34;
constexpr int Display = 39;
constexpr int Email = 44;
constexpr int SaveFolderPath = 49;
constexpr int FtpSetting = 54;
constexpr int Host = 60;
constexpr int Language = 68;
constexpr int MailSetting = 72;
constexpr int Max = 74;
constexpr int Message = 75;
constexpr int Min = 78;
constexpr int DateMonthDayYear = 79;
constexpr int Off = 90;
constexpr int On = 92;
constexpr int PageLayout = 93;
constexpr int Password = 95;
constexpr int Range = 101;
constexpr int SaveFolder = 106;
constexpr int Subject = 116;
constexpr int System = 118;
constexpr int TargetLower = 120;
constexpr int TargetUpper = 123;
constexpr int TimeFormat = 128;
constexpr int Transfer = 131;
constexpr int DateYearDayMonth = 139;
constexpr int DateYearMonthDay = 140;
// The settings screen's transfer page: its folder captions and kinds, and the
// hints its boxes show while empty.
constexpr int SavingFiles = 167;
constexpr int FileFolder = 168;
constexpr int SaveToFolder = 169;
constexpr int TransferFolderPath = 170;
constexpr int Ftp = 176;
constexpr int MailAddressHint = 196;
constexpr int SubjectHint = 197;
constexpr int MailMessageHint = 198;
constexpr int UserIdHint = 199;
// The weekdays, Sunday first.
constexpr std::array<int, 7> DayNames = {117, 80, 132, 136, 126, 51, 104};
// The meal times and windows, before breakfast to night.
constexpr std::array<int, 7> MealTimes = {15, 9, 17, 11, 16, 10, 84};
// The logbook's column headings, on the screen and in the report.
constexpr std::array<int, 6> LogbookHeadings = {Number, Date, Time, Glucose, BeforeAfter, Note};

constexpr int BuiltInCount = 142;
// The highest line the program reads; a complete language file has one more line.
// Lines after 182 are our own: resources/TEXT-LINES says what each one is for.
constexpr int LastUsed = 323;
} // namespace TextLine

// The language file's name without ".lng" for the settings' language number;
// unknown numbers fall back to English.
QString languageName(int languageNumber);

// Every user-visible text by number. Starts with the built-in English lines;
// a language file replaces all of them, line n becoming entry n.
class TextTable : public QObject
{
    Q_OBJECT

public:
    explicit TextTable(QObject *parent = nullptr);

    static QStringList builtInLines();

    // Entry n, or the empty text when there is no such entry. Our own lines that
    // a language file lacks read as their English text.
    QString text(int n) const;
    static QString text(const QStringList &lines, int n);
    const QStringList &lines() const { return m_lines; }
    int count() const { return static_cast<int>(m_lines.size()); }

    // Replaces every entry with the file's lines and emits changed(). A file that
    // cannot be read throws GlucalogError naming it and leaves the entries as they were.
    void loadFile(const QString &path);
    // The same from a language file's bytes; never fails.
    void loadBytes(const QByteArray &bytes);
    // Loads "<language name>.lng" from the program's folder.
    void loadLanguage(const AppPaths &paths, int languageNumber);

signals:
    // After every successful load; screens re-read their captions.
    void changed();

private:
    QStringList m_lines;
};

} // namespace glucalog
