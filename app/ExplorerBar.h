#pragma once
// The explorer bar on the left of the main window: titled sections stacked top to bottom, each
// folding open or shut under its header.
#include <QWidget>
#include <vector>

class QPushButton;
class QToolButton;
class QVBoxLayout;

class TExplorerBar : public QWidget {
    Q_OBJECT
public:
    explicit TExplorerBar(QWidget* parent = nullptr);

    // Adds a section under the others; stretch > 0 lets its body take the spare height.
    int addSection(const QString& title, QWidget* body, int stretch, bool expanded);
    QToolButton* header(int section) const { return m_sections[size_t(section)].header; }
    QWidget* body(int section) const { return m_sections[size_t(section)].body; }

signals:
    // Before a section folds open (expanding true) or shut; the change always follows.
    void beforeToggle(int section, bool expanding);

private:
    struct Section {
        QToolButton* header = nullptr;
        QWidget* body = nullptr;
        int stretch = 0;
    };
    void toggled(int section, bool expanded);
    void restretch();

    QVBoxLayout* m_layout = nullptr;
    std::vector<Section> m_sections;
};

// A flat clickable line of a section ("Page de garde").
class TExplorerItem : public QWidget {
    Q_OBJECT
public:
    TExplorerItem(const QString& text, QWidget* parent = nullptr);
    QPushButton* button() const { return m_button; }

signals:
    void clicked();

private:
    QPushButton* m_button = nullptr;
};
