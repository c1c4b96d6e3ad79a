/*
 * Shows the current test of the report held in RapportPenetro in a tabbed form beside a chart, and
 * supplies the coloured result pickers and the two-colour fill gauge that the form uses.
 * ShowCurrentTest sets AffichageEnCours and calls LoadTestIntoForm, which copies each field of the
 * test into its control while m_chargement is set. LoadTestIntoForm then redraws the chart and
 * refills the measures, torque and zones grids from rows that the penetro helpers compute, and
 * ShowCurrentTest then shows the photo. With no current test the controls go back to the defaults
 * set by clearControls. The export buttons ask for a CSV path and write either the measures grid's
 * cell texts or the points of m_chart.Series4().
 */
#include "view/AfficheEssai.h"

#include "model/TextNumbers.h"
#include "model/Folders.h"
#include "model/ui/ImageBox.h"
#include "model/RapportPenetro.h"
#include "platform/DateTime.h"
#include "platform/StringList.h"
#include "platform/ui/Dialogs.h"
#include "platform/Files.h"
#include "platform/Guard.h"
#include "platform/ui/ChartWidget.h"
#include "view/penetro/CourbesRef.h"
#include "view/CsvExport.h"
#include "view/EditHelpers.h"
#include "view/EntryDialogs.h"
#include "view/ZoneDialog.h"
#include "view/penetro/PenetroCalc.h"
#include "view/TestGrids.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

// =============================================================================================
// Result lists and gauge
// =============================================================================================
QColor ResultItemColor(bool bedding, int index)
{
    // Index 0 is black, 1 and 2 green, and 5 or any other value red. Indexes 3 and 4 depend on
    // bedding: bedding gives silver then red, otherwise green then silver. For example, index 3 is
    // silver with bedding and green without.
    const QColor black(0, 0, 0), green(0, 0x80, 0), silver(0xC0, 0xC0, 0xC0), red(0xFF, 0, 0);
    switch (index) {
    case 0: return black;
    case 1:
    case 2: return green;
    case 3: return bedding ? silver : green;
    case 4: return bedding ? red : silver;
    default: return red;
    }
}

// Takes the worse of the two results: results 2 and 5 give m = 5, hence 197. A maximum of 1 to 3
// gives 198, and any maximum of 0 or below gives 196.
int ResultNodeImage(int resultatRemblai, int resultatEnrobage)
{
    const int m = std::max(resultatRemblai, resultatEnrobage);
    if (m <= 0)
        return 196;
    return m <= 3 ? 198 : 197;
}

namespace {

// There are seven labels, so the valid result indexes run from 0 to 6. LoadTestIntoForm accepts
// exactly this range, and the row index of each label is the index passed to ResultItemColor.
const QStringList ResultItems = {
    QStringLiteral("Résultat non déterminé"),       QStringLiteral("ESSAI SANS ANOMALIE"),
    QStringLiteral("ESSAI ACCEPTABLE TYPE 1"),      QStringLiteral("ESSAI ACCEPTABLE TYPE 2"),
    QStringLiteral("ESSAI NON ACCEPTABLE TYPE 2"),  QStringLiteral("ESSAI NON ACCEPTABLE TYPE 3"),
    QStringLiteral("ESSAI NON ACCEPTABLE TYPE 4"),
};

// The font arrives by value, so making it bold never alters the caller's font. Index 0 and the -1
// of an empty combo draw in normal weight. The text is inset by 3 pixels on the left and 2 on the
// right.
void drawResultText(QPainter& p, const QRect& rect, const QString& text, int index, bool bedding,
                    bool selected, QFont font)
{
    font.setBold(index > 0);
    p.setFont(font);
    p.setPen(selected ? QColor(Qt::white) : ResultItemColor(bedding, index));
    p.drawText(rect.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Draws each drop-down row in its own result colour over the highlight or base brush, with white
// text when the row is selected.
class ResultDelegate : public QStyledItemDelegate {
public:
    ResultDelegate(bool bedding, QObject* parent) : QStyledItemDelegate(parent), m_bedding(bedding) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        drawResultText(*p, option.rect, index.data().toString(), index.row(), m_bedding, selected, option.font);
    }

private:
    bool m_bedding;
};

} // namespace

// The same bedding flag goes to the delegate, so the list rows and the closed combo colour each
// index alike.
ResultCombo::ResultCombo(bool bedding, QWidget* parent) : QComboBox(parent), m_bedding(bedding)
{
    addItems(ResultItems);
    setItemDelegate(new ResultDelegate(bedding, this));
}

// The text is cleared before the style draws, so the style paints only the frame and arrow.
// drawResultText then writes the current item in its colour inside the edit-field rectangle. With
// index -1 the text is empty, so nothing shows.
void ResultCombo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, this);
    const QRect text = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    drawResultText(p, text, currentText(), currentIndex(), m_bedding, false, font());
}

RemblaiGauge::RemblaiGauge(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(22);
    setCursor(Qt::PointingHandCursor);
}

// Reclamps the current value against the new maximum, so lowering the maximum below the value
// shrinks the value with it.
void RemblaiGauge::setMaximum(int maximum)
{
    m_maximum = maximum;
    setValue(m_value);
    update();
}

void RemblaiGauge::setValue(int value)
{
    // std::max keeps the upper bound at 0 or above, since std::clamp needs lo <= hi. A negative
    // maximum therefore forces the value to 0.
    m_value = std::clamp(value, 0, std::max(m_maximum, 0));
    update();
}

void RemblaiGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), CouleurEnrobage);
    if (m_maximum > 0) {
        // The product is done in 64 bits so height × value cannot overflow. The fill grows from
        // the top. For example, height 200, value 30 and maximum 120 give 50 pixels of
        // CouleurRemblai over the CouleurEnrobage background.
        const int fill = int(qint64(height()) * m_value / m_maximum);
        p.fillRect(QRect(0, 0, width(), fill), CouleurRemblai);
    }
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void RemblaiGauge::mousePressEvent(QMouseEvent* event)
{
    // Sends only the y coordinate in widget pixels; the receiver decides what value that height
    // maps to.
    if (event->button() == Qt::LeftButton)
        emit pressed(int(event->position().y()));
}

// =============================================================================================
// Creation (the tabs are built in AfficheEssaiTabs.cpp)
// =============================================================================================
namespace {

// Every cell of every row is replaced. Row entries beyond the grid's column count are ignored, and
// short rows leave their last cells empty. Repaints are suspended while filling, so a large grid
// draws once.
void setRows(QTableWidget* g, const QVector<QStringList>& rows)
{
    g->setUpdatesEnabled(false);
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < g->columnCount(); ++c)
            g->setItem(r, c, new QTableWidgetItem(c < rows[r].size() ? rows[r][c] : QString()));
    g->setUpdatesEnabled(true);
}

// A string grid always has a current row, the first until the user picks another, so "-" and
// the double-click act on it without a click first.
void keepARowCurrent(QTableWidget* g)
{
    if (g->rowCount() > 0 && g->currentRow() < 0)
        g->setCurrentCell(0, 0);
}

} // namespace

// The tabs are built before the splitter because the splitter takes LMDPageControl as its first
// pane. Only the chart pane stretches. The chart starts at 700 pixels and the tabs at their size
// hint.
TAfficheEssaiForm::TAfficheEssaiForm(QWidget* parent) : QWidget(parent)
{
    frmProfondeur = new TfrmProfondeur(this);
    frmCanalisation = new TfrmCanalisation(this);
    frmNiveauEau = new TfrmNiveauEau(this);
    EditParamsCourbesForm = new TEditParamsCourbesForm(this);
    SaisieCoupleRotationForm = new TSaisieCoupleRotationForm(this);
    EditDonneesForm = new TEditDonneesForm(this);
    Graphique = new plat::chart::ChartWidget(this);
    Graphique->setMinimumWidth(300);
    LMDPageControl = new QTabWidget(this);
    buildParametres();
    buildZones();
    buildFonctionG();
    buildDonnees();
    buildObservations();

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->addWidget(LMDPageControl);
    Splitter->addWidget(Graphique);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setChildrenCollapsible(false);
    Splitter->setSizes({LMDPageControl->sizeHint().width(), 700});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter);

    // FormCreate
    cmbh->setCurrentIndex(0);
    LMDPageControl->setCurrentIndex(0);
    // The data button shows only when MainWindowLink exists and reports debug mode.
    BtnShowData->setVisible(MainWindowLink && MainWindowLink->ModeDebug());
    connectHandlers();
    m_chargement = true;   // the pickers signal their first values: nothing to write back
    clearControls();
    m_chargement = false;
}

TAfficheEssaiForm::~TAfficheEssaiForm()
{
    view::StopExitWatches(this);
}

// The name is fixed, so each shown photo overwrites the same file in the data folder.
QString TAfficheEssaiForm::TempPhotoPath()
{
    return GetDataFolder() + QStringLiteral("TempPhoto.jpg");
}

// =============================================================================================
// Showing a test
// =============================================================================================
TTestPenetro* TAfficheEssaiForm::test() const
{
    // Null when no report is loaded, and also when the report has no current test.
    return RapportPenetro ? RapportPenetro->TestCourant : nullptr;
}

bool TAfficheEssaiForm::loading() const
{
    return m_chargement;
}

void TAfficheEssaiForm::ShowCurrentTest()
{
    // The scope guard clears AffichageEnCours on every exit, including an exception thrown while
    // loading.
    AffichageEnCours = true;
    const auto reset = qScopeGuard([this] { AffichageEnCours = false; });
    LoadTestIntoForm();
    if (TTestPenetro* t = test())
        showPhoto(*t);
    else
        PhotoPoint->setFileName(QString());
}

void TAfficheEssaiForm::showPhoto(const TTestPenetro& t)
{
    if (t.Photo.isEmpty()) {
        PhotoPoint->setFileName(QString());
        return;
    }
    // Shown from the bytes in memory. The file is a scratch copy rewritten at each show and
    // left in place: nothing waits for it to reach the disk.
    const QString path = TempPhotoPath();
    QDir().mkpath(GetDataFolder());
    plat::SaveError ignored;
    // The error detail is discarded. On failure the photo is still loaded from memory, but with no
    // file name, and the user is then told.
    const bool written = plat::saveWholeFile(path, t.Photo, ignored, plat::NewFile::Sync::No);
    PhotoPoint->loadFromMemory(t.Photo, written ? path : QString());
    if (!written)
        plat::MessageDlg(QStringLiteral("Impossible de créer le fichier %1").arg(path), plat::MsgType::Error, plat::mbOK);
}

// In automatic mode the edit is disabled and painted in the button colour; in manual mode it is
// editable on white.
void TAfficheEssaiForm::setGraphDepthEditState(bool automatic)
{
    edtProfGraphique->setEnabled(!automatic);
    QPalette pal = edtProfGraphique->palette();
    pal.setColor(QPalette::Base, automatic ? palette().color(QPalette::Button) : QColor(Qt::white));
    edtProfGraphique->setPalette(pal);
}

// The depth passed on is the reached depth plus the pre-hole depth, and the result is raised to
// the water level if that is deeper. For example, 2.5 + 0.5 gives 3.0 to DepthShowingPipes; if
// that returns 3.0 and the water level is 3.4, the edit shows 3.400. The formatted text is also
// stored in the test.
void TAfficheEssaiForm::SetAutoGraphDepth()
{
    TTestPenetro* t = test();
    if (!t)
        return;
    double depth = penetro::DepthShowingPipes(
        *t, StrToFloatDot(edtProfAtteinte->text()) + StrToFloatDot(edtProfPreTrou->text()));
    depth = std::max(depth, StrToFloatDot(t->ProfNiveauEau));
    edtProfGraphique->setText(FormatFloatDot(QStringLiteral("0.000"), depth));
    t->ProfGraphique = FormatThousands(edtProfGraphique->text());
}

void TAfficheEssaiForm::setResultWidgetsVisible(bool visible)
{
    for (QWidget* wdg : std::initializer_list<QWidget*>{LMDLabelResRemblai, LMDLabelResEnrobage, cmbResultatRemblai,
                                                        cmbResultatEnrobage, BevelResultat})
        wdg->setVisible(visible);
}

// A location by manhole enables the upstream, downstream, distance and position fields and
// disables the free-text location; otherwise the reverse applies.
void TAfficheEssaiForm::setLocalisEnabled(bool regard)
{
    for (QWidget* wdg : std::initializer_list<QWidget*>{EditRegardAmont, EditRegardAval, EditDistance, LMDCBPositionTest})
        wdg->setEnabled(regard);
    LMDEditLocalisAutre->setEnabled(!regard);
}

void TAfficheEssaiForm::setRefusColour()
{
    QPalette pal = chkRefus->palette();
    // The refusal box reads red when checked and green otherwise.
    pal.setColor(QPalette::WindowText, chkRefus->isChecked() ? QColor(0xFF, 0, 0) : QColor(0, 0x80, 0));
    chkRefus->setPalette(pal);
}

// Enables the min edit and makes the max edit visible again.
void TAfficheEssaiForm::setBoundEdits(const TTestPenetro& t)
{
    edtBorneMin->setText(FloatToStrDot(t.BorneMin));
    edtBorneMin->setEnabled(true);
    edtBorneMax->setText(FloatToStrDot(t.BorneMax));
    edtBorneMax->setVisible(true);
}

// Line edits inside the date and time pickers are skipped; clearing them would blank the pickers'
// own text. The form falls back to the present date and time, function B and automatic graph
// depth. The zones grid is reset to one empty row of five cells, and the gauge collapses to zero
// height.
void TAfficheEssaiForm::clearControls()
{
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (e->parent() != DatePick && e->parent() != TimePick)
            e->clear();
    CBTypeOuvrage->setEditText(QString());
    const QDateTime now = QDateTime::currentDateTime();
    DatePick->setDate(now.date());
    TimePick->setTime(now.time());
    LMDRBFonctionB->setChecked(true);
    chkProfAuto->setChecked(true);
    setGraphDepthEditState(true);
    GrilleCourbes1->setRowCount(1);
    for (int c = 0; c < 5; ++c)
        GrilleCourbes1->setItem(0, c, new QTableWidgetItem);
    keepARowCurrent(GrilleCourbes1);
    LMDPgsRemblai->setFixedHeight(0);
    LMDPgsRemblai->setMaximum(0);
    LMDPgsRemblai->setValue(0);
    Donnees->setRowCount(0);
    GrilleCouple->setRowCount(0);
    Observations->clear();
    Accreditation->clear();
    cmbResultatRemblai->setCurrentIndex(0);
    cmbResultatEnrobage->setCurrentIndex(0);
    chkRefus->setChecked(false);
    setRefusColour();
    LMDCBPositionTest->setCurrentIndex(0);
    m_viseeError.clear();
}

// m_chargement stays true for the whole load, so the controls' change handlers do not write the
// values back into the test. The guard resets it on every return.
void TAfficheEssaiForm::LoadTestIntoForm()
{
    m_chargement = true;
    const auto reset = qScopeGuard([this] { m_chargement = false; });

    TTestPenetro* t = test();
    if (!t) {
        clearControls();
        return;
    }
    m_viseeError.clear();
    edtProfVisee->setStyleSheet(QString());
    // Interval of function G, by its exact text.
    cmbh->setCurrentIndex(t->PasH.isEmpty() ? 2 : cmbh->findText(t->PasH, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Number, date and time. The upper-case edits show a stored text in capitals, as they show typed text; the test
    // keeps its text until the user edits it.
    edtNumEssai->setText(t->NumEssai.toUpper());
    // A zero date is replaced by the present time and written into the test itself, not just into
    // the pickers.
    if (t->DateEssai == 0)
        t->DateEssai = plat::Now();
    const QDateTime when = plat::oleToQDateTime(t->DateEssai);
    DatePick->setDate(when.date());
    TimePick->setTime(when.time());
    // Place, work, depths and rods.
    EditAdresse->setText(t->Adresse);
    CBTypeOuvrage->setEditText(t->TypeOuvrage);
    edtProfPreTrou->setText(FormatThousandths(t->ProfPreTrou));
    edtPoidsMouton->setText(t->PoidsMouton);
    edtNbrTiges->setText(t->NbrTiges);
    // A test without target depth shows none (not the previous test's).
    edtProfVisee->setText(t->ProfVisee.isEmpty() ? QString() : FormatThousandths(t->ProfVisee));
    edtProfAtteinte->setText(FormatThousandths(t->ProfAtteinte));
    edtProfGraphique->setText(FormatThousandths(t->ProfGraphique));
    // Automatic graph depth.
    chkProfAuto->setChecked(t->ProfAuto);
    setGraphDepthEditState(t->ProfAuto);
    if (t->ProfAuto)
        SetAutoGraphDepth();
    // Blows, observations, refusal, results, classification, accreditation and operator.
    edtNbrCoups->setText(t->NbrCoups);
    plat::StringList lines;
    lines.setCommaText(t->Observations);
    Observations->setPlainText(lines.items().join(u'\n'));
    chkRefus->setChecked(t->Refus != 0);
    setRefusColour();
    // Values outside 0 to 6 become -1, which shows an empty combo instead of a wrong label.
    cmbResultatRemblai->setCurrentIndex(t->ResultatRemblai >= 0 && t->ResultatRemblai < 7 ? t->ResultatRemblai : -1);
    cmbResultatEnrobage->setCurrentIndex(t->ResultatEnrobage >= 0 && t->ResultatEnrobage < 7 ? t->ResultatEnrobage : -1);
    edtOriginesClassif->setText(t->OriginesClassif);
    lines.setCommaText(t->Accreditation);
    Accreditation->setPlainText(lines.items().join(u'\n'));
    EditOperateur->setText(t->Operateur.toUpper());
    // Location.
    LMDRadioLocalisRegard->setChecked(t->LocalisRegard);
    LMDRadioLocalisAutre->setChecked(!t->LocalisRegard);
    EditRegardAmont->setText(t->RegardAmont);
    EditRegardAval->setText(t->RegardAval);
    EditDistance->setText(t->Distance);
    // A position above 2 falls back to the first entry.
    LMDCBPositionTest->setCurrentIndex(t->PositionTest <= 2 ? t->PositionTest : 0);
    LMDEditLocalisAutre->setText(t->LocalisAutre);
    setLocalisEnabled(t->LocalisRegard);
    // Test conditions.
    edtSurfacePointe->setText(t->SurfacePointe);
    edtEnclume->setText(t->PoidsEnclume);
    edtMasseTiges->setText(t->MasseTige);
    edtMassePointe->setText(t->MassePointe);
    // Function G or B: its tab, bounds and result lists.
    const int zonesTab = LMDPageControl->indexOf(LMDTSZones);
    const int gTab = LMDPageControl->indexOf(LMDTSFonctionG);
    // Function G hides the zones tab and shows the G tab. Function B does the reverse and also
    // shows the result lists.
    if (t->FonctionG != 0) {
        LMDRBFonctionG->setChecked(true);
        LMDPageControl->setTabVisible(zonesTab, false);
        LMDPageControl->setTabVisible(gTab, true);
        if (t->Norme) {
            lblBorneMin->setText(QStringLiteral("Nb coups min. :"));
            BtnExportMPA->hide();
        } else {
            lblBorneMin->setText(QStringLiteral("\"Mpa\" min. :"));
            BtnExportMPA->show();
            // A log scale needs a positive lower bound, so a minimum below 0.01 is raised to 0.01
            // and stored in the test.
            if (t->EchelleLog && t->BorneMin < 0.01)
                t->BorneMin = 0.01;
        }
        setBoundEdits(*t);
        setResultWidgetsVisible(false);
        // setChecked does not emit clicked, so the matching click handler is called directly to
        // apply the chosen mode.
        if (t->Norme) {
            rbNorme->setChecked(true);
            rbNormeClick();
        } else {
            rbNonNorme->setChecked(true);
            rbNonNormeClick();
        }
    } else {
        LMDRBFonctionB->setChecked(true);
        LMDPageControl->setTabVisible(gTab, false);
        BtnExportMPA->hide();
        LMDPageControl->setTabVisible(zonesTab, true);
        lblBorneMin->setText(QStringLiteral("Enfoncement min. :"));
        lblBorneMax->setText(QStringLiteral("max. :"));
        setBoundEdits(*t);
        setResultWidgetsVisible(true);
    }
    // The chart and the grids.
    if (Graphique->isZoomed())
        Graphique->undoZoom();
    DrawPenetrogram(RapportPenetro->IndexCourant);
    FillMeasuresGrid();
    FillTorqueGrid();
    FillZonesGrid();
}

void TAfficheEssaiForm::DrawPenetrogram(int k)
{
    if (!RapportPenetro)
        return;
    // DrawCount goes up on each call that has a report, even when the drawing then fails.
    ++DrawCount;
    // What was drawn shows even when a later step fails.
    const auto show = qScopeGuard([this] {
        Graphique->setModel(m_chart.model);
        BorneMaxAxe = m_chart.BorneMaxAxe;
    });
    penetro::DrawPenetrogram(m_chart, *RapportPenetro, k);
}

// rows is captured by reference, so the guard shows whatever rows were built before a failure.
// With no test the grid is emptied.
void TAfficheEssaiForm::FillMeasuresGrid()
{
    QVector<QStringList> rows;
    // The rows computed before a bad line show.
    const auto show = qScopeGuard([this, &rows] { setRows(Donnees, rows); });
    if (const TTestPenetro* t = test())
        penetro::FillMeasuresRows(*t, rows);
}

void TAfficheEssaiForm::FillTorqueGrid()
{
    const TTestPenetro* t = test();
    // With no test the torque grid is emptied.
    setRows(GrilleCouple, t ? penetro::TorqueRows(*t) : QVector<QStringList>{});
}

void TAfficheEssaiForm::FillZonesGrid()
{
    const TTestPenetro* t = test();
    // With no test the zones grid and gauge keep their current contents.
    if (!t)
        return;
    const penetro::ZonesGrid g = penetro::ZoneRows(*t);
    setRows(GrilleCourbes1, g.rows);
    keepARowCurrent(GrilleCourbes1);
    // A negative gaugeMaximum keeps the gauge's previous maximum.
    if (g.gaugeMaximum >= 0)
        LMDPgsRemblai->setMaximum(g.gaugeMaximum);
    LMDPgsRemblai->setFixedHeight(g.gaugeHeight);
    LMDPgsRemblai->setValue(g.gaugeValue);
    // The top margin equals the grid frame plus the header height, which lines the gauge up with
    // the first data row.
    m_gaugeColumn->setContentsMargins(
        0, GrilleCourbes1->frameWidth() + GrilleCourbes1->horizontalHeader()->sizeHint().height(), 0, 0);
}

// =============================================================================================
// Exports and date information
// =============================================================================================
namespace {
// Needs both RapportPenetro and its current test, since it reads the file name and the test
// number; the callers check test() first. It returns an empty string when the dialog is cancelled.
QString chooseExportFile(const QString& part, const QString& title)
{
    plat::FileDialogRequest req;
    req.kind = plat::FileDialogRequest::Save;
    req.title = title;
    req.folder = RapportPenetro->settings().RepertoireRapports;
    req.fileName = csvexport::ProposedName(RapportPenetro->NomFichier, part, RapportPenetro->TestCourant->NumEssai);
    req.filter = QStringLiteral("Fichier Excel - Sép. point virgule (*.csv)");
    req.defaultExt = QStringLiteral("csv");
    req.overwritePrompt = true;
    const plat::FileDialogResult r = plat::FileDialog(req);
    return r.accepted ? r.file() : QString();
}
} // namespace

void TAfficheEssaiForm::BtnExportDonneesExcelClick()
{
    if (!test())
        return;
    const QString path = chooseExportFile(csvexport::MeasuresPart, QStringLiteral("Export des mesures du pénétrogramme"));
    if (path.isEmpty())
        return;
    // Copies the first four columns as displayed; a missing cell item exports as an empty field.
    QVector<QStringList> rows;
    for (int r = 0; r < Donnees->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < 4; ++c)
            row << (Donnees->item(r, c) ? Donnees->item(r, c)->text() : QString());
        rows << row;
    }
    csvexport::WriteExport(path, csvexport::MeasuresCsv(rows));
}

void TAfficheEssaiForm::BtnExportMPAClick()
{
    if (!test())
        return;
    const QString path = chooseExportFile(csvexport::ResistancePart, QStringLiteral("Export des valeurs de résistance (MPa)"));
    if (path.isEmpty())
        return;
    // Exports the points held by the last chart drawn, so they match the displayed test only after
    // DrawPenetrogram has run for it.
    csvexport::WriteExport(path, csvexport::ResistanceCsv(m_chart.Series4().points));
}

void TAfficheEssaiForm::Label3DblClick()
{
    const TTestPenetro* t = test();
    if (!t)
        return;
    // A DateAcquisition of zero means the acquisition date is unknown, so only an explanation is
    // shown.
    if (t->DateAcquisition == 0) {
        plat::MessageDlg(QStringLiteral("Date réelle non connue : essai réalisé avec Strativore V8 en version antérieure à 8.00.29"),
                         plat::MsgType::Information, plat::mbOK);
        return;
    }
    plat::MessageDlg(QStringLiteral("Date réelle de l'essai : ") + plat::FormatDateTime(QStringLiteral("dd/mm/yyyy"), t->DateAcquisition)
                         + QStringLiteral("\r\n\r\nCette date correspond à la date d'acquisition sur Quilo\r\n"
                                          "ou à celle de récupération de l'essai depuis un boitier Orbo."),
                     plat::MsgType::Information, plat::mbOK);
}

// The double-click on Label3 is consumed here and does not reach the label. Label3DblClick runs
// through plat::guarded.
bool TAfficheEssaiForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label3 && event->type() == QEvent::MouseButtonDblClick) {
        plat::guarded([this] { Label3DblClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
