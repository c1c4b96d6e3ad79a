/*
 * Edits the cover page of a job. Each show fills the controls from the job's Cartouche through
 * ShowCurrentData. Each edit then writes straight back into the job and marks it modified, except
 * while m_chargement says the controls are being filled. The main logo is kept as a file name in
 * the settings' base folder and is shown through a cache of its bytes. The extra logo and the
 * three signatures are image bytes held in the job itself. Choosing a logo loads its address lines
 * into the job header from the settings, and the address dialog saves them back under that logo's
 * name.
 */
#include "report/PageDeGardeForm.h"

#include "model/Pictures.h"
#include "model/ui/ImageBox.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/DateTime.h"
#include "platform/StringList.h"
#include "platform/Cp1252Validator.h"
#include "platform/DateEdit.h"
#include "platform/DialogLayout.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/FormShow.h"
#include "platform/Guard.h"
#include "report/AdresseLogoForm.h"
#include "report/ReportUnits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextOption>
#include <QVBoxLayout>
#include <algorithm>


namespace {

// The default logo's address is the settings' own lines (applyDefaultAddress), not lines stored
// under its name. It is recognised in any letter case.
const QString kLogoDefaut = QStringLiteral("LOGODEF.BMP");
// Each extension is listed in both cases, so upper-case names also match where matching is
// case-sensitive.
const QString kPictureFilter = QStringLiteral(
    "Tout (*.jpg *.JPG *.bmp *.BMP);;Fichier image JPEG (*.jpg *.JPG);;Bitmaps (*.bmp *.BMP)");
const QString kImageIncorrecte = QStringLiteral("Impossible de charger l'image correctement.");
// The largest side, in pixels, kept for a signature image. SignatureSize scales anything larger
// down to it.
constexpr int kSignatureMax = 800;

// The job stores the chosen caption text itself, and fill finds it again by exact, case-sensitive
// match.
const char* const kIntitules[] = {"Maître d'ouvrage :", "Donneur d'ordre :", "Pour le compte de :",
                                  "Client :"};
const char* const kObjectifs[] = {"Réception de travaux", "Recherches diverses",
                                  "Rétrocession en domaine public", "Contrôle de réparations",
                                  "Autocontrôle"};
const char* const kTypesReseau[] = {"Eaux usées", "Eaux pluviales", "Unitaire", "Eaux industrielles",
                                    "Eau potable", "Non défini", "Eaux pluviales et eaux usées",
                                    "Réseau unitaire et eaux usées",
                                    "Réseau unitaire et eaux pluviales"};
// BtnObservLitPoseClick appends these three as separate lines of the observations memo.
const char* const kObservLitPose[] = {
    "Ce rapport contient un ou plusieurs essais de compactage n'ayant pas été réalisés jusqu'au lit "
    "de pose (ou éventuelle substitution).",
    "Les causes techniques sont mentionnées sur le ou les graphiques concernés.",
    "Pour ces essais, la conformité indiquée sur le procès verbal ci-dessus et sur le pénétrogramme "
    "ne porte que sur la partie effectivement testées et non sur la hauteur totale de la tranchée, "
    "les essais n'étant que partiels."};

// Nearest whole pixel, halves to the even neighbour; never below one pixel.
int roundSide(double value)
{
    // Example: a 3000×1 image scaled to 800 wide gives a height of 0.27. That rounds to 0 and is
    // raised to 1.
    return std::max(1, report::roundEven(value));
}

// A dynamic property holding an edit's typing limit, read back by setLineText. Edits made without
// a limit have no property and read 0.
const char* const kTypingLimit = "typingLimit";

QLineEdit* lineEdit(const char* name, int maxLength = 0)
{
    auto* e = plat::Cp1252LineEdit(name, maxLength);
    // The limit is kept apart from maxLength because setLineText may widen maxLength for a longer
    // stored text.
    if (maxLength > 0)
        e->setProperty(kTypingLimit, maxLength);
    return e;
}

QDateEdit* dateEdit(const char* name)
{
    auto* d = plat::Named<QDateEdit>(name);
    plat::SetLongDateFormat(*d);
    d->setCalendarPopup(true);
    return d;
}

QComboBox* combo(const char* name, bool editable, QObject* owner, std::initializer_list<const char*> items)
{
    auto* c = plat::Named<QComboBox>(name);
    c->setEditable(editable);
    if (editable) {
        // NoInsert keeps Enter from adding the typed text to the list. The validator is parented
        // to owner, which deletes it.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setValidator(new plat::Cp1252Validator(owner));
    }
    for (const char* item : items)
        c->addItem(QString::fromUtf8(item));
    return c;
}

QPushButton* button(const char* name, const QString& caption, const QString& hint = {})
{
    auto* b = plat::Named<QPushButton>(name);
    b->setText(caption);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

ImageBox* picture(const char* name, int width, int height)
{
    auto* p = plat::Named<ImageBox>(name);
    p->setFixedSize(width, height);
    return p;
}

// A sunken frame around a picture box, so an empty box still shows where the picture goes.
QFrame* framed(ImageBox* box)
{
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    // The Base role with auto-fill paints the frame's inside like an input field, so an empty
    // picture area stands out.
    frame->setBackgroundRole(QPalette::Base);
    frame->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(box);
    // A fixed policy keeps the frame tight around the fixed-size box instead of stretching with
    // the layout.
    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return frame;
}

// A long text shows from its start, as it is read.
void setLineText(QLineEdit* edit, const QString& text)
{
    // The limit is on typing: a longer text from the job or the settings is shown whole, so that
    // editing it does not cut it behind the user's back.
    const int limit = edit->property(kTypingLimit).toInt();
    if (limit > 0)
        edit->setMaxLength(std::max(limit, int(text.size())));
    edit->setText(text);
    // The caret goes to the start so the beginning of a long text is the part shown.
    edit->setCursorPosition(0);
}

QLabel* label(const QString& caption, QWidget* buddy)
{
    auto* l = new QLabel(caption);
    l->setBuddy(buddy);
    return l;
}

QPlainTextEdit* memo(const char* name)
{
    auto* m = plat::Named<QPlainTextEdit>(name);
    // No wrapping, so each visible line is one item of the job's string list.
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves the focus on instead of inserting a tab character into the text.
    m->setTabChangesFocus(true);
    return m;
}

// Free text or one of the items: the list opens on that item, or on none for a free text.
void setComboText(QComboBox* combo, const QString& text)
{
    // findText gives -1 for a free text, which clears the list selection. setEditText must come
    // after, because changing the index also replaces the edit text.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    combo->setEditText(text);
}

void setDate(QDateEdit* edit, plat::TDateTime value)
{
    edit->setDate(plat::oleToQDateTime(value).date());
}

void setLines(QPlainTextEdit* edit, const plat::StringList& lines)
{
    // The job's lines are joined with newlines. memoLines splits them back the same way.
    edit->setPlainText(lines.items().join(u'\n'));
}

// The lines of a memo as setLines showed them, a last empty line included, so that editing one
// line keeps the others as the job held them.
QStringList memoLines(const QPlainTextEdit* edit)
{
    const QString text = plat::plainText(edit);
    // Example: "a\nb\n" gives "a", "b" and an empty last line. An empty memo gives no lines at all
    // rather than one empty line.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

bool isLogoDefaut(const QString& name)
{
    return name.toUpper() == kLogoDefaut;
}

// A job file's logo name is read from outside: only a plain file name of the program's folder.
QString safeLogoName(const QString& name)
{
    // A name holding a path separator, or "." or "..", becomes empty. fill then shows no logo
    // instead of opening a path outside the base folder.
    if (name.contains(u'/') || name.contains(u'\\') || name == QLatin1String("..")
        || name == QLatin1String("."))
        return {};
    return name;
}

} // namespace

TPageDeGardeForm::TPageDeGardeForm(QWidget* parent, TRapportPenetro* job, Settings* settings)
    : QWidget(parent), m_job(job), m_settings(settings)
{
    setObjectName(QStringLiteral("PageDeGardeForm"));
    setWindowTitle(QStringLiteral("Page de garde"));
    buildForm();
    // The address dialog gets the same job pointer. When it is null, both forms read the global
    // job at each use.
    m_adresseLogoForm = new TAdresseLogoForm(this, job);
    // Runs on every show, so the page always reflects the current job. The focus then starts on
    // the first field.
    plat::runOnShow(this, [this] {
        ShowCurrentData();
        EditCommune->setFocus();
    });
}

TRapportPenetro& TPageDeGardeForm::job() const
{
    return m_job ? *m_job : *RapportPenetro;
}

Settings& TPageDeGardeForm::settings() const
{
    // With no settings given, ConfigurationDlg() supplies them, read again at each call.
    return m_settings ? *m_settings : ConfigurationDlg();
}

void TPageDeGardeForm::buildForm()
{
    // --- Caractéristiques du chantier
    auto* chantier = new QGroupBox(QStringLiteral("Caractéristiques du chantier"));
    auto* grid = new QGridLayout(chantier);
    EditCommune = lineEdit("EditCommune");
    EditAdresse = lineEdit("EditAdresse");
    DatePick = dateEdit("DatePick");
    // Fields given a length are limited to 50 typed characters. A longer stored text is still
    // shown whole by setLineText.
    EditNum = lineEdit("EditNum", 50);
    EditDevis = lineEdit("EditDevis", 50);
    // Not editable: the heading of the owner line can only be one of the four captions.
    CBIntitulOuvrage = combo("CBIntitulOuvrage", false, this,
                             {kIntitules[0], kIntitules[1], kIntitules[2], kIntitules[3]});
    EditOuvrage = lineEdit("EditOuvrage");
    EditOeuvre = lineEdit("EditOeuvre");
    EditEntreprise = lineEdit("EditEntreprise");
    ComboObjectifs = combo("ComboObjectifs", true, this,
                           {kObjectifs[0], kObjectifs[1], kObjectifs[2], kObjectifs[3], kObjectifs[4]});
    ComboTypeReseau = combo("ComboTypeReseau", true, this,
                            {kTypesReseau[0], kTypesReseau[1], kTypesReseau[2], kTypesReseau[3],
                             kTypesReseau[4], kTypesReseau[5], kTypesReseau[6], kTypesReseau[7],
                             kTypesReseau[8]});
    MemoObs = memo("MemoObs");
    MemoObs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoObs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoObs->setMinimumHeight(110);
    BtnObservLitPose = button("BtnObservLitPose", QStringLiteral("\"Lit de pose non atteint...\""));
    LMDCBPointsTraces = new QCheckBox(QStringLiteral(
        "Points de contrôles tracés par le Maître d'oeuvre et finalisés avec le chef de chantier de "
        "l'entreprise"));
    LMDCBPointsTraces->setObjectName(QStringLiteral("LMDCBPointsTraces"));
    LMDCBPasFiches = new QCheckBox(QStringLiteral("Fiches matériaux non fournies"));
    LMDCBPasFiches->setObjectName(QStringLiteral("LMDCBPasFiches"));

    int row = 0;
    grid->addWidget(label(QStringLiteral("Commune :"), EditCommune), row, 0);
    grid->addWidget(EditCommune, row, 1);
    grid->addWidget(label(QStringLiteral("Date :"), DatePick), row, 2);
    grid->addWidget(DatePick, row, 3);
    ++row;
    grid->addWidget(label(QStringLiteral("Adresse :"), EditAdresse), row, 0);
    grid->addWidget(EditAdresse, row, 1, 1, 3);
    ++row;
    grid->addWidget(label(QStringLiteral("N° de dossier :"), EditNum), row, 0);
    grid->addWidget(EditNum, row, 1);
    grid->addWidget(label(QStringLiteral("N° de devis :"), EditDevis), row, 2);
    grid->addWidget(EditDevis, row, 3);
    ++row;
    grid->addWidget(CBIntitulOuvrage, row, 0);
    grid->addWidget(EditOuvrage, row, 1, 1, 3);
    ++row;
    grid->addWidget(label(QStringLiteral("Maître d'oeuvre :"), EditOeuvre), row, 0);
    grid->addWidget(EditOeuvre, row, 1, 1, 3);
    ++row;
    grid->addWidget(label(QStringLiteral("Chantier de l'entreprise :"), EditEntreprise), row, 0);
    grid->addWidget(EditEntreprise, row, 1, 1, 3);
    ++row;
    grid->addWidget(label(QStringLiteral("Objectif des essais :"), ComboObjectifs), row, 0);
    grid->addWidget(ComboObjectifs, row, 1, 1, 3);
    ++row;
    grid->addWidget(label(QStringLiteral("Type de réseau :"), ComboTypeReseau), row, 0);
    grid->addWidget(ComboTypeReseau, row, 1, 1, 3);
    ++row;
    auto* obsLabel = label(QStringLiteral("Observations :"), MemoObs);
    grid->addWidget(obsLabel, row, 0, Qt::AlignTop);
    grid->addWidget(MemoObs, row, 1, 1, 3);
    grid->setRowStretch(row, 1);
    ++row;
    grid->addWidget(BtnObservLitPose, row, 1, Qt::AlignLeft);
    ++row;
    grid->addWidget(LMDCBPointsTraces, row, 0, 1, 4);
    ++row;
    grid->addWidget(LMDCBPasFiches, row, 0, 1, 4);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);

    // --- Logo
    auto* logoGroup = new QGroupBox(QStringLiteral("Logo"));
    auto* logoLayout = new QHBoxLayout(logoGroup);
    Logo = picture("Logo", 220, 110);
    BtnChargeLogo = button("BtnChargeLogo", QStringLiteral("&Choisir"), QStringLiteral("Charge un nouveau logo"));
    BtnSansLogo = button("BtnSansLogo", QStringLiteral("&Aucun"));
    BtnAdresseLogo = button("BtnAdresseLogo", QStringLiteral("A&dresse associée"),
                            QStringLiteral("Associe une adresse au logo"));
    // Stays disabled until loadMainLogo or a logo choice shows a logo.
    BtnAdresseLogo->setEnabled(false);
    auto* logoButtons = new QVBoxLayout;
    logoButtons->addWidget(BtnChargeLogo);
    logoButtons->addWidget(BtnSansLogo);
    logoButtons->addWidget(BtnAdresseLogo);
    logoButtons->addStretch();
    logoLayout->addWidget(framed(Logo), 0, Qt::AlignTop);
    logoLayout->addLayout(logoButtons);

    // --- Logo suppl. / COFRAC
    auto* situGroup = new QGroupBox(QStringLiteral("Logo suppl. / COFRAC"));
    auto* situLayout = new QGridLayout(situGroup);
    Situation = picture("Situation", 220, 110);
    BtnChargeSitu = button("BtnChargeSitu", QStringLiteral("C&hoisir"), QStringLiteral("Charge un nouveau plan"));
    BtnSansSitu = button("BtnSansSitu", QStringLiteral("A&ucun"));
    LMDCBCofrac = new QCheckBox(QStringLiteral("COFRAC"));
    LMDCBCofrac->setObjectName(QStringLiteral("LMDCBCofrac"));
    EditNumCofrac = lineEdit("EditNumCofrac", 50);
    MemoMentionsCofrac = memo("MemoMentionsCofrac");
    MemoMentionsCofrac->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMentionsCofrac->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QTextOption centred = MemoMentionsCofrac->document()->defaultTextOption();   // still no wrap
    centred.setAlignment(Qt::AlignHCenter);
    MemoMentionsCofrac->document()->setDefaultTextOption(centred);
    MemoMentionsCofrac->setMinimumHeight(90);
    auto* situButtons = new QVBoxLayout;
    situButtons->addWidget(BtnChargeSitu);
    situButtons->addWidget(BtnSansSitu);
    situButtons->addWidget(LMDCBCofrac);
    situButtons->addStretch();
    situLayout->addWidget(framed(Situation), 0, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    situLayout->addLayout(situButtons, 0, 2);
    situLayout->addWidget(label(QStringLiteral("Accréditation N°"), EditNumCofrac), 1, 0);
    situLayout->addWidget(EditNumCofrac, 1, 1, 1, 2);
    situLayout->addWidget(label(QStringLiteral("Mentions :"), MemoMentionsCofrac), 2, 0, Qt::AlignTop);
    situLayout->addWidget(MemoMentionsCofrac, 2, 1, 1, 2);
    situLayout->setRowStretch(2, 1);

    // --- Signatures
    auto* signGroup = new QGroupBox(QStringLiteral("Signatures"));
    auto* signLayout = new QHBoxLayout(signGroup);
    // Each member is a reference to one of the form's pointers, so assigning through the struct in
    // the loop below sets the form's own fields.
    struct Column {
        const char* caption;
        QDateEdit*& date;
        const char* dateName;
        QLineEdit*& name;
        const char* nameName;
        ImageBox*& photo;
        const char* photoName;
        QPushButton*& charge;
        const char* chargeName;
        QPushButton*& sans;
        const char* sansName;
    };
    const Column columns[] = {
        {"Etabli le", LMDCalEditEtabli, "LMDCalEditEtabli", EditEtabli, "EditEtabli", PhotoSignEtabli,
         "PhotoSignEtabli", BtnChargeSignEtabli, "BtnChargeSignEtabli", BtnSansSignEtabli, "BtnSansSignEtabli"},
        {"Vérifié le", LMDCalEditVerifie, "LMDCalEditVerifie", EditVerifie, "EditVerifie", PhotoSignVerifie,
         "PhotoSignVerifie", BtnChargeSignVerifie, "BtnChargeSignVerifie", BtnSansSignVerifie,
         "BtnSansSignVerifie"},
        {"Approuvé le", LMDCalEditApprouve, "LMDCalEditApprouve", EditApprouve, "EditApprouve",
         PhotoSignApprouve, "PhotoSignApprouve", BtnChargeSignApprouve, "BtnChargeSignApprouve",
         BtnSansSignApprouve, "BtnSansSignApprouve"},
    };
    for (const Column& c : columns) {
        c.date = dateEdit(c.dateName);
        c.name = lineEdit(c.nameName, 50);
        c.photo = picture(c.photoName, 180, 90);
        c.charge = button(c.chargeName, QStringLiteral("Choisir"), QStringLiteral("Charge un nouveau logo"));
        c.sans = button(c.sansName, QStringLiteral("Aucun"));
        auto* col = new QGridLayout;
        col->addWidget(label(QString::fromUtf8(c.caption), c.date), 0, 0);
        col->addWidget(c.date, 0, 1);
        col->addWidget(label(QStringLiteral("Par :"), c.name), 1, 0);
        col->addWidget(c.name, 1, 1);
        auto* photoRow = new QHBoxLayout;
        auto* photoButtons = new QVBoxLayout;
        photoButtons->addWidget(c.charge);
        photoButtons->addWidget(c.sans);
        photoButtons->addStretch();
        photoRow->addWidget(framed(c.photo), 0, Qt::AlignTop);
        photoRow->addLayout(photoButtons);
        photoRow->addStretch();
        col->addLayout(photoRow, 2, 0, 1, 2);
        col->setColumnStretch(1, 1);
        signLayout->addLayout(col, 1);
    }

    // --- Placing: the site on the left, the two logos on the right, the signatures below.
    auto* content = new QWidget;
    auto* top = new QGridLayout(content);
    // The site group spans both rows on the left, next to the two logo groups stacked on the
    // right.
    top->addWidget(chantier, 0, 0, 2, 1);
    top->addWidget(logoGroup, 0, 1);
    top->addWidget(situGroup, 1, 1);
    top->addWidget(signGroup, 2, 0, 1, 2);
    top->setColumnStretch(0, 1);
    top->setRowStretch(1, 1);
    // The scroll area lets the whole page be reached in a window smaller than its layout.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // --- Handlers
    auto edit = [this](QObject* sender) {
        return [this, sender] { plat::guarded([this, sender] { EditChange(sender); }); };
    };
    for (QLineEdit* e : {EditCommune, EditAdresse, EditNum, EditDevis, EditOuvrage, EditOeuvre,
                         EditEntreprise, EditNumCofrac, EditEtabli, EditVerifie, EditApprouve})
        connect(e, &QLineEdit::textChanged, this, edit(e));
    for (QDateEdit* d : {DatePick, LMDCalEditEtabli, LMDCalEditVerifie, LMDCalEditApprouve})
        connect(d, &QDateEdit::dateChanged, this, edit(d));
    // The non-editable combo reports item changes. The editable ones report typed text and picked
    // items alike through editTextChanged.
    connect(CBIntitulOuvrage, &QComboBox::currentIndexChanged, this, edit(CBIntitulOuvrage));
    for (QComboBox* c : {ComboObjectifs, ComboTypeReseau})
        connect(c, &QComboBox::editTextChanged, this, edit(c));
    for (QPlainTextEdit* m : {MemoObs, MemoMentionsCofrac})
        connect(m, &QPlainTextEdit::textChanged, this, edit(m));
    connect(LMDCBPointsTraces, &QCheckBox::toggled, this,
            plat::guardedSlot(this, &TPageDeGardeForm::LMDCBPointsTracesChange));
    connect(LMDCBPasFiches, &QCheckBox::toggled, this,
            plat::guardedSlot(this, &TPageDeGardeForm::LMDCBPasFichesChange));
    connect(LMDCBCofrac, &QCheckBox::toggled, this,
            plat::guardedSlot(this, &TPageDeGardeForm::LMDCBCofracChange));
    for (QPushButton* b : {BtnChargeLogo, BtnChargeSitu})
        connect(b, &QPushButton::clicked, this,
                [this, b] { plat::guarded([this, b] { BtnChargeLogoClick(b); }); });
    const std::pair<QPushButton*, void (TPageDeGardeForm::*)()> clicks[] = {
        {BtnSansLogo, &TPageDeGardeForm::BtnSansLogoClick},
        {BtnSansSitu, &TPageDeGardeForm::BtnSansSituClick},
        {BtnAdresseLogo, &TPageDeGardeForm::BtnAdresseLogoClick},
        {BtnChargeSignEtabli, &TPageDeGardeForm::BtnChargeSignEtabliClick},
        {BtnChargeSignVerifie, &TPageDeGardeForm::BtnChargeSignVerifieClick},
        {BtnChargeSignApprouve, &TPageDeGardeForm::BtnChargeSignApprouveClick},
        {BtnSansSignEtabli, &TPageDeGardeForm::BtnSansSignEtabliClick},
        {BtnSansSignVerifie, &TPageDeGardeForm::BtnSansSignVerifieClick},
        {BtnSansSignApprouve, &TPageDeGardeForm::BtnSansSignApprouveClick},
        {BtnObservLitPose, &TPageDeGardeForm::BtnObservLitPoseClick},
    };
    for (const auto& [b, handler] : clicks)
        connect(b, &QPushButton::clicked, this, plat::guardedSlot(this, handler));
}

// ---------------------------------------------------------------------------------------------
// Filling

void TPageDeGardeForm::ShowCurrentData()
{
    // Letting window messages run while filling may bring a second fill: it is done once the
    // first has ended, so the controls never hold two jobs' values.
    if (m_chargement) {
        m_refillPending = true;
        return;
    }
    if (!m_job && !RapportPenetro)
        return;   // shown before the main window made its job: nothing to show yet
    // Example: a show arriving while fill lets messages run only sets m_refillPending. When the
    // first fill ends, the loop fills once more from the job as it then is.
    do {
        m_refillPending = false;
        m_chargement = true;
        // The flag is cleared before the exception goes on. Otherwise every later show would only
        // set the pending flag and never fill.
        try {
            fill();
        } catch (...) {
            m_chargement = false;
            throw;
        }
        m_chargement = false;
    } while (m_refillPending);
}

void TPageDeGardeForm::fill()
{
    // This reference is used only up to the point where messages may run. The signatures below
    // read the job again.
    const TCartouche& c = job().Cartouche;
    setLineText(EditCommune, c.Commune);
    setLineText(EditNum, c.NumDossier);
    setLineText(EditDevis, c.NumDevis);
    setLineText(EditAdresse, c.Adresse);
    setDate(DatePick, c.Date);
    setComboText(ComboObjectifs, c.Objectifs);
    setComboText(ComboTypeReseau, c.TypeReseau);

    // The logo name is filtered first, so loadMainLogo only ever joins a plain file name to the
    // base folder.
    m_fichierLogo = safeLogoName(c.FichierLogo);
    // Disabled here and enabled again by loadMainLogo only when it has a name to show.
    BtnAdresseLogo->setEnabled(false);
    loadMainLogo();

    // Cleared first so that a job without an extra logo shows no picture left over from an earlier
    // job.
    Situation->clear();
    if (!c.LogoSuppl.isEmpty())
        Situation->loadFromMemory(c.LogoSuppl);

    // A heading that matches none of the four captions selects no item. EditChange ignores an
    // index of -1, so the job keeps its text.
    CBIntitulOuvrage->setCurrentIndex(
        CBIntitulOuvrage->findText(c.IntituleOuvrage, Qt::MatchExactly | Qt::MatchCaseSensitive));
    setLineText(EditOuvrage, c.MaitreOuvrage);
    setLineText(EditOeuvre, c.MaitreOeuvre);
    setLineText(EditEntreprise, c.Entreprise);
    // If the state changes, toggled runs the check box handler, which only writes back the value
    // just read from the job.
    LMDCBPointsTraces->setChecked(c.PointsTraces);
    LMDCBPasFiches->setChecked(c.PasFiches);
    setLines(MemoObs, c.Observations);
    setDate(LMDCalEditEtabli, c.DateEtabli);
    setDate(LMDCalEditVerifie, c.DateVerifie);
    setDate(LMDCalEditApprouve, c.DateApprouve);
    setLineText(EditEtabli, c.NomEtabli);
    setLineText(EditVerifie, c.NomVerifie);
    setLineText(EditApprouve, c.NomApprouve);

    // LMDCBCofracChange returns at once while m_chargement is set, so filling does not copy the
    // settings' COFRAC data into the job. The enabled states are therefore set here directly.
    LMDCBCofrac->setChecked(c.Cofrac);
    EditNumCofrac->setEnabled(c.Cofrac);
    MemoMentionsCofrac->setEnabled(c.Cofrac);
    setLineText(EditNumCofrac, c.NumCofrac);
    setLines(MemoMentionsCofrac, c.MentionsCofrac);

    // The form is drawn before the signatures are decoded; the user cannot type meanwhile.
    // Without a signature to decode there is nothing to draw ahead of: letting messages run
    // would only paint a window that is about to change (at start-up, before its first show
    // has settled its layout).
    if (!c.SignEtabli.isEmpty() || !c.SignVerifie.isEmpty() || !c.SignApprouve.isEmpty())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // The job may have been replaced while messages ran: read it again.
    const TCartouche& s = job().Cartouche;
    // The pointers refer into the job as read after the message run.
    const std::pair<ImageBox*, const QByteArray*> signatures[] = {
        {PhotoSignEtabli, &s.SignEtabli}, {PhotoSignVerifie, &s.SignVerifie}, {PhotoSignApprouve, &s.SignApprouve}};
    for (const auto& [photo, bytes] : signatures) {
        if (bytes->isEmpty())
            photo->clear();
        else
            photo->loadFromMemory(*bytes);
    }
}

// Shows m_fichierLogo from the program's folder; on failure shows nothing and forgets the name.
void TPageDeGardeForm::loadMainLogo()
{
    if (m_fichierLogo.isEmpty()) {
        Logo->clear();
        return;
    }
    // The base folder is joined by plain concatenation, so RepertoireBase has to end with a
    // separator.
    const QString path = settings().RepertoireBase + m_fichierLogo;
    // Enabled before the attempt and disabled again below when the box ends up without a file.
    BtnAdresseLogo->setEnabled(true);
    if (!showLogoFile(path)) {
        // A file that is there but cannot be read or decoded is an error worth a box; a missing
        // one is reported by the open command.
        if (QFileInfo::exists(path))
            plat::MessageDlg(QStringLiteral("Impossible d'ouvrir le fichier ") + path,
                             plat::MsgType::Error, plat::mbOK);
        Logo->clear();
    }
    // The box's file name is checked rather than the result, so the name is forgotten whenever the
    // box holds no file after a failed attempt.
    if (Logo->fileName().isEmpty()) {
        m_fichierLogo.clear();
        BtnAdresseLogo->setEnabled(false);
    }
}

// The page is filled each time it is shown, and often just after (start-up, a new or opened
// job): the same logo file would be decoded again for nothing. Its bytes are read each time and
// decoded only when they differ from what the box shows.
bool TPageDeGardeForm::showLogoFile(const QString& path)
{
    QByteArray bytes;
    // An empty path clears the box, as does any read status other than Ok, such as a missing file
    // or one over PictureFileLimit. showLogoFile("") can therefore stand for "show nothing".
    if (path.isEmpty() || plat::readRegularFile(path, bytes, PictureFileLimit) != plat::ReadStatus::Ok) {
        Logo->clear();
        return false;
    }
    // All three must agree: the same path, the same image still in the box (its cache key changes
    // when the image is replaced), and the same bytes. A file rewritten under the same name has
    // other bytes and is decoded again.
    if (Logo->fileName() == path && Logo->image().cacheKey() == m_logoShown && bytes == m_logoBytes)
        return true;
    // The cached bytes are dropped before decoding, so a failed decode cannot leave stale bytes
    // that match on the next call.
    m_logoBytes.clear();
    // On a decode failure, the caller clears the box or restores the previous logo.
    if (!Logo->loadFromMemory(bytes, path))
        return false;
    m_logoBytes = std::move(bytes);
    m_logoShown = Logo->image().cacheKey();
    return true;
}

bool TPageDeGardeForm::logoLoaded() const
{
    return !Logo->fileName().isEmpty();
}

// ---------------------------------------------------------------------------------------------
// Writing back

void TPageDeGardeForm::setModifie()
{
    job().Modifie = true;
}

void TPageDeGardeForm::EditChange(QObject* sender)
{
    // Characters the job file cannot hold are refused as they are typed.
    if (auto* m = qobject_cast<QPlainTextEdit*>(sender))
        plat::dropNonCp1252(m);
    // While filling, the controls only echo the job, so nothing is written back and the job is not
    // marked modified.
    if (m_chargement)
        return;
    TCartouche& c = job().Cartouche;
    if (sender == CBIntitulOuvrage) {
        // Index -1, left by a fill that found no caption, writes nothing.
        if (CBIntitulOuvrage->currentIndex() < 0)
            return;
        c.IntituleOuvrage = CBIntitulOuvrage->currentText();
    } else if (sender == ComboObjectifs) {
        c.Objectifs = ComboObjectifs->currentText();
    } else if (sender == ComboTypeReseau) {
        c.TypeReseau = ComboTypeReseau->currentText();
    } else if (sender == MemoObs) {
        // The whole list is replaced by the memo's lines, a trailing empty line included.
        c.Observations.items() = memoLines(MemoObs);
    } else if (sender == MemoMentionsCofrac) {
        c.MentionsCofrac.items() = memoLines(MemoMentionsCofrac);
    } else if (auto* d = qobject_cast<QDateEdit*>(sender)) {
        const plat::TDateTime value = plat::qDateToOle(d->date());
        if (d == DatePick)
            c.Date = value;
        else if (d == LMDCalEditEtabli)
            c.DateEtabli = value;
        else if (d == LMDCalEditVerifie)
            c.DateVerifie = value;
        else if (d == LMDCalEditApprouve)
            c.DateApprouve = value;
        else
            return;
    } else if (auto* e = qobject_cast<QLineEdit*>(sender)) {
        // The same eleven edits that were connected to textChanged, each paired with its job
        // field.
        const std::pair<QLineEdit*, QString*> fields[] = {
            {EditCommune, &c.Commune},       {EditAdresse, &c.Adresse},         {EditNum, &c.NumDossier},
            {EditDevis, &c.NumDevis},        {EditOuvrage, &c.MaitreOuvrage},   {EditOeuvre, &c.MaitreOeuvre},
            {EditEntreprise, &c.Entreprise}, {EditNumCofrac, &c.NumCofrac},     {EditEtabli, &c.NomEtabli},
            {EditVerifie, &c.NomVerifie},    {EditApprouve, &c.NomApprouve},
        };
        const auto it = std::find_if(std::begin(fields), std::end(fields),
                                     [e](const auto& f) { return f.first == e; });
        // A line edit not in the table writes nothing and does not mark the job modified.
        if (it == std::end(fields))
            return;
        *it->second = e->text();
    } else {
        return;
    }
    // Reached only after a field of the job has been written.
    setModifie();
}

void TPageDeGardeForm::LMDCBPointsTracesChange()
{
    // This handler writes the flag only. Unlike EditChange, it neither checks m_chargement nor
    // marks the job modified.
    job().Cartouche.PointsTraces = LMDCBPointsTraces->isChecked();
}

void TPageDeGardeForm::LMDCBPasFichesChange()
{
    job().Cartouche.PasFiches = LMDCBPasFiches->isChecked();
}

// ---------------------------------------------------------------------------------------------
// Pictures

QString TPageDeGardeForm::pictureFile(bool inBaseFolder)
{
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogRequest::Open;
    request.title = QStringLiteral("Choisissez une image");
    request.filter = kPictureFilter;
    // Logo choices open in the base folder. Signature choices open wherever the file dialog starts
    // by itself.
    if (inBaseFolder)
        request.folder = settings().RepertoireBase;
    const plat::FileDialogResult result = plat::FileDialog(request);
    // A cancelled dialog gives an empty name, the same as an accepted one with no file.
    if (!result.accepted)
        return {};
    return result.file();
}

// The chosen file must lie in the program's folder itself: compared as real paths, letter case
// included, since another case is another folder here.
bool TPageDeGardeForm::inBaseFolder(const QString& file) const
{
    // Both sides go through canonicalFilePath, which resolves links and "..". It is empty for a
    // folder that does not exist, so two missing folders never compare equal. Example: base
    // "/data/app/" and file "/data/app/sub/x.bmp" compare ".../sub" with ".../app" and are
    // refused.
    const QString folder = QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
    const QString base = QFileInfo(settings().RepertoireBase).canonicalFilePath();
    return !folder.isEmpty() && folder == base;
}

void TPageDeGardeForm::applyDefaultAddress()
{
    // Copies the five lines of the settings' default address into the job header.
    const Settings& s = settings();
    TEnteteRapport& e = job().Entete;
    e.Cartouche1 = s.Cartouche1;
    e.Cartouche2 = s.Cartouche2;
    e.Cartouche3 = s.Cartouche3;
    e.Pages1 = s.Pages1;
    e.Pages2 = s.Pages2;
}

void TPageDeGardeForm::BtnChargeLogoClick(QObject* sender)
{
    TCartouche& c = job().Cartouche;
    const QString file = pictureFile(true);
    // A cancelled choice still marks the job modified.
    if (file.isEmpty()) {
        setModifie();
        return;
    }

    if (sender == BtnChargeSitu) {
        // The extra logo may come from any folder. Its image is re-encoded as JPEG and the bytes
        // are kept in the job, not its file name.
        const bool ok = Situation->setFileName(file);
        const QByteArray bytes = ok ? Situation->saveJpeg() : QByteArray();
        // Empty bytes mean the file could not be loaded or encoded. The box and the job field are
        // then both emptied.
        if (bytes.isEmpty()) {
            Situation->clear();
            c.LogoSuppl.clear();
            plat::MessageDlg(kImageIncorrecte, plat::MsgType::Error, plat::mbOK);
        } else {
            c.LogoSuppl = bytes;
        }
        setModifie();
        return;
    }

    // The main logo is kept in the job only by name, so it must come from the base folder where
    // loadMainLogo looks for it.
    if (!inBaseFolder(file)) {
        plat::MessageDlg(QStringLiteral("Le logo doit se trouver dans le répertoire de base\n\r"
                                        "tel que défini dans la configuration."),
                         plat::MsgType::Error, plat::mbOK);
        return;
    }
    const QString name = QFileInfo(file).fileName();
    // The path is rebuilt from RepertoireBase and the bare name, so it is the same string
    // loadMainLogo builds and the cache in showLogoFile matches.
    const QString path = settings().RepertoireBase + name;
    const QString previousName = m_fichierLogo;
    const QString previousFile = Logo->fileName();
    // When the previous file is empty, showLogoFile just clears the box, and the restored empty
    // name keeps the address button disabled.
    if (!showLogoFile(path)) {
        // The choice stops here: the previous logo stays shown and nothing of the job changes.
        showLogoFile(previousFile);
        m_fichierLogo = previousName;
        BtnAdresseLogo->setEnabled(!m_fichierLogo.isEmpty());
        plat::MessageDlg(QStringLiteral("Impossible d'ouvrir le fichier ") + path, plat::MsgType::Error,
                         plat::mbOK);
        return;
    }
    m_fichierLogo = name;
    BtnAdresseLogo->setEnabled(true);

    TEnteteRapport& e = job().Entete;
    // For the default logo, or a logo with no address stored in the settings, the header takes the
    // settings' default lines.
    if (isLogoDefaut(name)
        || !settings().ReadLogoAddress(name, e.Cartouche1, e.Cartouche2, e.Cartouche3, e.Pages1, e.Pages2))
        applyDefaultAddress();
    // The job's logo name changes only after the new file has been shown.
    c.FichierLogo = name;
    setModifie();
}

void TPageDeGardeForm::BtnSansLogoClick()
{
    // Form, job and box are cleared together, so a later fill or load does not bring the logo
    // back.
    m_fichierLogo.clear();
    job().Cartouche.FichierLogo.clear();
    Logo->clear();
    BtnAdresseLogo->setEnabled(false);
    setModifie();
}

void TPageDeGardeForm::BtnSansSituClick()
{
    job().Cartouche.LogoSuppl.clear();
    Situation->clear();
    setModifie();
}

// The aspect ratio is kept, width first, then height. Example: 1600×1200 gives 800×600. 400×1000
// gives 320×800. 1000×5000 first gives 800×4000, then 160×800.
QSize TPageDeGardeForm::SignatureSize(QSize size)
{
    int w = size.width();
    int h = size.height();
    if (w > kSignatureMax) {
        h = roundSide(double(h) * kSignatureMax / w);
        w = kSignatureMax;
    }
    if (h > kSignatureMax) {
        w = roundSide(double(w) * kSignatureMax / h);
        h = kSignatureMax;
    }
    return {w, h};
}

void TPageDeGardeForm::chargeSignature(ImageBox* photo, QByteArray& field)
{
    const QString file = pictureFile(false);
    if (file.isEmpty())
        return;
    QByteArray bytes;
    // A file that does not load leaves bytes empty and ends in the error message below.
    if (photo->setFileName(file)) {
        const QSize size = SignatureSize({photo->imageWidth(), photo->imageHeight()});
        // Resized only when the image is larger than 800 on a side. Smaller images keep their own
        // size.
        if (size != QSize(photo->imageWidth(), photo->imageHeight()))
            photo->resizeImage(size.width(), size.height());
        // The job holds the JPEG bytes of the possibly reduced image, not the chosen file.
        bytes = photo->saveJpeg();
    }
    if (bytes.isEmpty()) {
        photo->clear();
        field.clear();
        plat::MessageDlg(kImageIncorrecte, plat::MsgType::Error, plat::mbOK);
    } else {
        field = bytes;
    }
    // The job is marked modified on success and on failure, since a failure also clears the field.
    setModifie();
}

void TPageDeGardeForm::sansSignature(ImageBox* photo, QByteArray& field)
{
    photo->clear();
    field.clear();
    setModifie();
}

// Each handler passes its picture box and, by reference, its own signature field of the job. The
// job is read at the moment of the click.
void TPageDeGardeForm::BtnChargeSignEtabliClick() { chargeSignature(PhotoSignEtabli, job().Cartouche.SignEtabli); }
void TPageDeGardeForm::BtnChargeSignVerifieClick() { chargeSignature(PhotoSignVerifie, job().Cartouche.SignVerifie); }
void TPageDeGardeForm::BtnChargeSignApprouveClick() { chargeSignature(PhotoSignApprouve, job().Cartouche.SignApprouve); }
void TPageDeGardeForm::BtnSansSignEtabliClick() { sansSignature(PhotoSignEtabli, job().Cartouche.SignEtabli); }
void TPageDeGardeForm::BtnSansSignVerifieClick() { sansSignature(PhotoSignVerifie, job().Cartouche.SignVerifie); }
void TPageDeGardeForm::BtnSansSignApprouveClick() { sansSignature(PhotoSignApprouve, job().Cartouche.SignApprouve); }

// ---------------------------------------------------------------------------------------------
// Accreditation, address lines, observations

void TPageDeGardeForm::LMDCBCofracChange()
{
    // Ignored while filling, and while this handler sets the edits below itself.
    if (m_chargement)
        return;
    TCartouche& c = job().Cartouche;
    const bool cofrac = LMDCBCofrac->isChecked();
    if (cofrac) {
        const Settings& s = settings();
        c.LogoSuppl = s.LogoCofrac;   // as the settings hold it, JPEG or BMP
        Situation->clear();
        Situation->loadFromMemory(c.LogoSuppl);
        c.NumCofrac = s.NumeroAccreditation;
        c.MentionsCofrac = s.MentionsCofrac;
        // The values are already in the job. Setting m_chargement keeps the edits' change signals
        // from writing them again through EditChange.
        m_chargement = true;
        setLineText(EditNumCofrac, c.NumCofrac);
        setLines(MemoMentionsCofrac, c.MentionsCofrac);
        m_chargement = false;
    } else {
        // Unchecking removes the extra logo only. The accreditation number and mentions stay in
        // the job, with their edits disabled.
        c.LogoSuppl.clear();
        Situation->clear();
    }
    EditNumCofrac->setEnabled(cofrac);
    MemoMentionsCofrac->setEnabled(cofrac);
    c.Cofrac = cofrac;
    setModifie();
}

void TPageDeGardeForm::BtnAdresseLogoClick()
{
    // The default logo has no address of its own to save, so the dialog is not shown.
    if (isLogoDefaut(m_fichierLogo)) {
        plat::MessageDlg(QStringLiteral("L'adresse du LOGO défini par défaut est modifiable\r\n"
                                        "dans l'onglet Impression du menu Outils/Options."),
                         plat::MsgType::Information, plat::mbOK);
        return;
    }
    // The address dialog writes into the job header when closed with OK. Only then are the lines
    // saved in the settings under the logo's name.
    if (m_adresseLogoForm->ShowModal() != plat::mrOk)
        return;
    const TEnteteRapport& e = job().Entete;
    settings().WriteLogoAddress(m_fichierLogo, e.Cartouche1, e.Cartouche2, e.Cartouche3, e.Pages1,
                                e.Pages2);
}

void TPageDeGardeForm::BtnObservLitPoseClick()
{
    // Each append changes the memo's text, so EditChange copies the lines into Observations and
    // marks the job modified.
    for (const char* line : kObservLitPose)
        MemoObs->appendPlainText(QString::fromUtf8(line));
}
