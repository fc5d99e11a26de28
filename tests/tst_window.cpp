#include "TestMain.h"

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { NewGame(); }
    void cleanup() { EndGame(); }
    void startsUp()
    {
        QCOMPARE(ZELVIKForm->ScoreBox->Text(), String("0"));
    }
};

ZELVIK_TEST_MAIN(WindowTest)
#include "tst_window.moc"
