// What the start-up benchmark compares the program with: a plain Qt Widgets program (it links
// Qt Widgets alone) whose main window has menus and toolbars like the program's, a tree on the
// left and a docked form of fields on the right, a status bar of panels; shown maximised as the
// program shows its window, its first show run from the event loop. The process ends once the
// window with its docked form is fully painted.
#include "FullPaint.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Parents the action to the window, so the window deletes it; one action can then sit in a menu
// and a toolbar at once, and both show the same text and icon, taken from the window's style
// rather than from image files.
QAction* command(QMainWindow& w, const char* text, QStyle::StandardPixmap icon)
{
    return new QAction(w.style()->standardIcon(icon), QString::fromUtf8(text), &w);
}

// Builds the nine actions that appear in more than one place first; every other entry is added by
// text alone, which makes an action owned by its menu.
void buildMenusAndToolbars(QMainWindow& w)
{
    using S = QStyle;
    QAction* nouveau = command(w, "&Nouveau", S::SP_FileIcon);
    QAction* ouvrir = command(w, "&Ouvrir...", S::SP_DialogOpenButton);
    QAction* enregistrer = command(w, "&Enregistrer", S::SP_DialogSaveButton);
    QAction* imprimer = command(w, "&Imprimer...", S::SP_FileDialogDetailedView);
    QAction* apercu = command(w, "&Aperçu avant impression...", S::SP_FileDialogContentsView);
    QAction* pdf = command(w, "Export &PDF...", S::SP_FileDialogInfoView);
    QAction* archive = command(w, "&Archivage vers...", S::SP_DriveHDIcon);
    QAction* acquisition = command(w, "Acquisition...", S::SP_MediaPlay);
    QAction* quitter = command(w, "&Quitter", S::SP_DialogCloseButton);

    // The "&" before a letter marks that letter as the entry's keyboard accelerator.
    QMenu* fichier = w.menuBar()->addMenu(QStringLiteral("&Fichier"));
    fichier->addActions({nouveau, ouvrir, enregistrer});
    fichier->addAction(QStringLiteral("Enregistrer &sous..."));
    fichier->addAction(QStringLiteral("&Fusionner..."));
    fichier->addSeparator();
    fichier->addAction(archive);
    QMenu* export_ = fichier->addMenu(QStringLiteral("Export"));
    export_->addAction(pdf);
    export_->addAction(QStringLiteral("Export &GPS..."));
    fichier->addAction(QStringLiteral("Envoyer par e-mail..."));
    fichier->addSeparator();
    fichier->addAction(QStringLiteral("Mise en page..."));
    fichier->addActions({imprimer, apercu});
    fichier->addSeparator();
    // Four entries that exist but stay hidden; arg(i) fills both %1, so i = 2 gives "&2 Chantier
    // 2.KLD".
    for (int i = 1; i <= 4; ++i)
        fichier->addAction(QStringLiteral("&%1 Chantier %1.KLD").arg(i))->setVisible(false);
    fichier->addSeparator();
    fichier->addAction(quitter);

    QMenu* penetro = w.menuBar()->addMenu(QStringLiteral("&Pénétrogramme"));
    penetro->addAction(acquisition);
    penetro->addAction(QStringLiteral("Acquisition boîtier..."));
    penetro->addAction(QStringLiteral("&Insérer d'un fichier..."));
    penetro->addSeparator();
    penetro->addAction(QStringLiteral("S&upprimer..."));
    penetro->addAction(QStringLiteral("&Ordonner..."));
    penetro->addAction(QStringLiteral("&Duplication des données..."));
    QMenu* outils = w.menuBar()->addMenu(QStringLiteral("&Outils"));
    outils->addAction(QStringLiteral("Cour&bes d'étalonnage..."));
    // Present but greyed out, so its menu still measures and paints it.
    outils->addAction(QStringLiteral("Données d'étalonnage..."))->setEnabled(false);
    outils->addAction(QStringLiteral("Paramètres..."));
    w.menuBar()->addMenu(QStringLiteral("&Aide"))->addAction(QStringLiteral("&A propos de..."));

    // Text under each icon, and fixed in place, so the layout cannot change between runs.
    QToolBar* standard = w.addToolBar(QStringLiteral("Standard"));
    standard->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    standard->setMovable(false);
    standard->addActions({nouveau, ouvrir, enregistrer});
    standard->addSeparator();
    standard->addActions({imprimer, apercu, pdf, archive});
    standard->addSeparator();
    standard->addAction(acquisition);
    // A second toolbar holding quit alone, so it stands apart from the others.
    QToolBar* end = w.addToolBar(QStringLiteral("Quitter"));
    end->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    end->setMovable(false);
    end->addAction(quitter);
}

// The left pane: folding sections holding a link, the tree of tests and a panel of readings.
QWidget* explorer()
{
    // Each section puts a header and then its content into the layout, so the indices run: header
    // 0, button 1, header 2, tree 3, header 4, readings 5.
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    // The header fills the pane's width at a fixed height; checkable and checked, so it paints as
    // pressed.
    auto section = [layout](const QString& title, QWidget* content) {
        auto* header = new QToolButton;
        header->setText(title);
        header->setCheckable(true);
        header->setChecked(true);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(header);
        layout->addWidget(content);
    };
    section(QStringLiteral("Document"), new QPushButton(QStringLiteral("Page de garde")));
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("NOUVEAU.KLD")}));
    section(QStringLiteral("Pénétrogrammes"), tree);
    auto* gps = new QWidget;
    auto* readings = new QFormLayout(gps);
    // Four readings, each showing "-" beside its name.
    for (const char* name : {"Latitude", "Longitude", "Altitude", "Précision"})
        readings->addRow(QString::fromUtf8(name), new QLabel(QStringLiteral("-")));
    section(QStringLiteral("GPS"), gps);
    // Index 3 is the tree, so it takes all the extra height and the other sections keep their
    // size.
    layout->setStretch(3, 1);
    return pane;
}

// A picture in a frame, as a logo or a signature is shown.
QWidget* picture(int width, int height, const QString& text)
{
    // Starts white; with an empty text, nothing more is drawn and the picture stays blank.
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::white);
    if (!text.isEmpty()) {
        QPainter p(&pixmap);
        p.setPen(QPen(Qt::darkGray, 2, Qt::DashLine));
        // Inset so the two-pixel dashes stay inside the pixmap: for 220 x 110 the frame runs from
        // (4, 4) to (214, 104).
        p.drawRect(pixmap.rect().adjusted(4, 4, -5, -5));
        p.setFont(QFont(QStringLiteral("Liberation Sans"), 20, QFont::Bold));
        p.drawText(pixmap.rect(), Qt::AlignCenter, text);
    }
    // The frame comes from the style, around the pixmap.
    auto* label = new QLabel;
    label->setFrameShape(QFrame::StyledPanel);
    label->setPixmap(pixmap);
    return label;
}

// A picture with its buttons beside it.
QWidget* pictureWithButtons(int width, int height, const QString& text, std::initializer_list<const char*> buttons)
{
    // The picture on the left, the buttons stacked on its right.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(picture(width, height, text));
    auto* column = new QVBoxLayout;
    for (const char* button : buttons)
        column->addWidget(new QPushButton(QString::fromUtf8(button)));
    // The stretch under the buttons holds them at the top, however tall the picture is.
    column->addStretch();
    layout->addLayout(column);
    return row;
}

// The docked view: a form of the job's fields in groups, with logos and signatures, in a scroll
// area.
QWidget* dockedForm()
{
    // Resizable, so the form follows the viewport's size and scroll bars appear only when the
    // viewport is smaller than the form's minimum.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* form = new QWidget;
    // The site group fills column 0 over rows 0 and 1; the two logo groups stack in column 1; the
    // signatures cross both columns in row 2.
    auto* grid = new QGridLayout(form);

    auto* site = new QGroupBox(QStringLiteral("Caractéristiques du chantier"));
    auto* rows = new QFormLayout(site);
    // Seven text fields, one per label.
    for (const char* field : {"Commune :", "Adresse :", "N° de dossier :", "N° de devis :", "Maître d'ouvrage :",
                              "Maître d'oeuvre :", "Chantier de l'entreprise :"})
        rows->addRow(QString::fromUtf8(field), new QLineEdit);
    auto* date = new QDateEdit(QDate::currentDate());
    date->setCalendarPopup(true);
    rows->addRow(QStringLiteral("Date :"), date);
    // Two editable choices, each offered the same three items.
    for (const char* field : {"Objectif des essais :", "Type de réseau :"}) {
        auto* choice = new QComboBox;
        choice->setEditable(true);
        choice->addItems({QStringLiteral("Eaux usées"), QStringLiteral("Eaux pluviales"), QStringLiteral("Eau potable")});
        rows->addRow(QString::fromUtf8(field), choice);
    }
    rows->addRow(QStringLiteral("Observations :"), new QPlainTextEdit);
    // A widget added without a label spans the whole row.
    rows->addRow(new QPushButton(QStringLiteral("\"Lit de pose non atteint...\"")));
    rows->addRow(new QCheckBox(QStringLiteral("Points de contrôles tracés par le Maître d'oeuvre")));
    rows->addRow(new QCheckBox(QStringLiteral("Fiches matériaux non fournies")));
    // Added at row 0, column 0, over two rows and one column.
    grid->addWidget(site, 0, 0, 2, 1);

    auto* logo = new QGroupBox(QStringLiteral("Logo"));
    (new QVBoxLayout(logo))->addWidget(pictureWithButtons(220, 110, QStringLiteral("LOGO"), {"Choisir", "Aucun", "Adresse associée"}));
    grid->addWidget(logo, 0, 1);
    auto* accreditation = new QGroupBox(QStringLiteral("Logo suppl. / COFRAC"));
    auto* column = new QVBoxLayout(accreditation);
    // An empty text gives a blank picture with no dashed frame.
    column->addWidget(pictureWithButtons(220, 110, QString(), {"Choisir", "Aucun"}));
    column->addWidget(new QCheckBox(QStringLiteral("COFRAC")));
    auto* number = new QFormLayout;
    number->addRow(QStringLiteral("Accréditation N°"), new QLineEdit);
    number->addRow(QStringLiteral("Mentions :"), new QPlainTextEdit(QStringLiteral("LISTE DES SITES ACCRÉDITÉS")));
    column->addLayout(number);
    grid->addWidget(accreditation, 1, 1);

    auto* signatures = new QGroupBox(QStringLiteral("Signatures"));
    auto* three = new QHBoxLayout(signatures);
    // Three blocks side by side, each a date, a name and a picture.
    for (const char* title : {"Etabli le", "Vérifié le", "Approuvé le"}) {
        auto* one = new QFormLayout;
        auto* when = new QDateEdit(QDate::currentDate());
        when->setCalendarPopup(true);
        one->addRow(QString::fromUtf8(title), when);
        one->addRow(QStringLiteral("Par :"), new QLineEdit);
        one->addRow(pictureWithButtons(180, 90, QString(), {"Choisir", "Aucun"}));
        three->addLayout(one);
    }
    grid->addWidget(signatures, 2, 0, 1, 2);
    // Three quarters of any extra width go to the left column, one quarter to the right.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    scroll->setWidget(form);
    return scroll;
}

} // namespace

// The paint counter is made before any widget, so its filter sees every paint from the first show
// on.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FullPaint paint;
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Plain window"));
    buildMenusAndToolbars(w);
    // The explorer on the left, a stack on the right that holds the docked form.
    auto* splitter = new QSplitter(Qt::Horizontal);
    auto* display = new QStackedWidget;
    splitter->addWidget(explorer());
    splitter->addWidget(display);
    // On a resize, the stack takes the extra width and the explorer keeps its size.
    splitter->setStretchFactor(1, 1);
    // Sizes to start from; the splitter scales them to its real width.
    splitter->setSizes({190, 800});
    w.setCentralWidget(splitter);
    // Kept aside, because the full-paint check needs the view as well as the window.
    QWidget* docked = dockedForm();
    display->addWidget(docked);
    for (int i = 0; i < 7; ++i)
        w.statusBar()->addWidget(new QLabel(i == 6 ? QString() : QStringLiteral("Panneau %1").arg(i)), i == 6 ? 1 : 0);
    w.statusBar()->addWidget(new QProgressBar);
    // As the program maximises: the whole screen even where no window manager does it.
    w.setGeometry(w.screen()->availableGeometry());
    // Geometry first, so the window already fills the available area even where maximising has no
    // effect.
    w.showMaximized();
    // A zero timer runs only once app.exec() is turning the loop, so the first show has run and
    // the check is armed from inside the event loop; the captures by reference stay valid because
    // all of them live until main returns.
    QTimer::singleShot(0, &w, [&] { paint.finishWhenPainted(&w, docked); });
    return app.exec();
}
