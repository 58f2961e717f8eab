// The onboarding's pages: steps, going back, advancing, and closing from the
// last page, which lets go of the model before the finish runs.

#include "windows/onboarding_model.h"

#include <QtTest>

#include <QPointer>
#include <QSignalSpy>

using namespace pindle;

using Page = OnboardingModel::Page;
using Kind = OnboardingModel::Page::Kind;
using Feature = OnboardingModel::Feature;
using Step = OnboardingModel::Step;

// Lets both types travel in a QVariant, which addColumn and QFETCH need for the page and step
// columns.
Q_DECLARE_METATYPE(OnboardingModel::Page)
Q_DECLARE_METATYPE(std::optional<OnboardingModel::Step>)

class OnboardingModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsAreInFeatureOrder();
    void featureFromRaw();
    void stepsAndBack_data();
    void stepsAndBack();
    void goBackOnTheFirstPageStays();
    void advanceWalksToTheEnd();
    void passingReadyClosesThenFinishesOnce();
    void passingTheLastFeatureOnlyCloses();
    void closingMayDeleteTheModel();
    void samePageNotifiesNobody();
};

// The first run is hello, the nine features, then privacy, login and ready: 1 + 9 + 3 = 13 pages.
void OnboardingModelTest::listsAreInFeatureOrder()
{
    const QList<Page>& features = OnboardingModel::allFeatures();
    QCOMPARE(features.size(), 9);
    QCOMPARE(features.first(), Page::of(Feature::livingNotch));
    QCOMPARE(features.last(), Page::of(Feature::everyScreen));
    const QList<Page>& firstRun = OnboardingModel::firstRunPages();
    QCOMPARE(firstRun.size(), 13);
    QCOMPARE(firstRun.first(), Page::of(Kind::hello));
    // Index 0 is hello, so the features fill 1 to 9 and the last three pages start at 10.
    QCOMPARE(firstRun.mid(1, 9), features);
    QCOMPARE(firstRun.mid(10), (QList<Page>{Page::of(Kind::privacy), Page::of(Kind::login), Page::of(Kind::ready)}));
    // Built once: the same list every time.
    QCOMPARE(&OnboardingModel::firstRunPages(), &firstRun);
    // Both are feature pages, so comparing the kind alone would wrongly make them equal.
    QVERIFY(Page::of(Feature::clipboard) != Page::of(Feature::agents));
}

// Raw values run from 0 to 8. The neighbours on both sides, -1 and 9, give no feature instead of
// being clamped.
void OnboardingModelTest::featureFromRaw()
{
    QCOMPARE(OnboardingModel::featureFromRaw(0), std::optional(Feature::livingNotch));
    QCOMPARE(OnboardingModel::featureFromRaw(8), std::optional(Feature::everyScreen));
    QCOMPARE(OnboardingModel::featureFromRaw(9), std::nullopt);
    QCOMPARE(OnboardingModel::featureFromRaw(-1), std::nullopt);
    QCOMPARE(OnboardingModel::shortcut(Feature::copyText), std::optional(ShortcutAction::textCapture));
    // Not every feature has a shortcut, so callers have to handle an empty result.
    QCOMPARE(OnboardingModel::shortcut(Feature::everyScreen), std::nullopt);
}

// A step is a zero-based index and a count. Ready is left out of the count, so the 13 pages of the
// first run give 12 steps.
void OnboardingModelTest::stepsAndBack_data()
{
    QTest::addColumn<bool>("firstRun");
    QTest::addColumn<Page>("page");
    QTest::addColumn<std::optional<Step>>("step");
    QTest::addColumn<bool>("canGoBack");

    const Page hello = Page::of(Kind::hello);
    QTest::newRow("hello") << true << hello << std::optional(Step{0, 12}) << false;
    QTest::newRow("first feature") << true << Page::of(Feature::livingNotch) << std::optional(Step{1, 12}) << true;
    // Hello is 0, the features 1 to 9 and privacy 10, which makes login 11, the last counted step.
    QTest::newRow("login") << true << Page::of(Kind::login) << std::optional(Step{11, 12}) << true;
    // Ready has no step and no way back, although other pages come before it.
    QTest::newRow("ready") << true << Page::of(Kind::ready) << std::optional<Step>() << false;
    // The same page is step 1 in the first run, where hello precedes it; here it is the first, so
    // there is no going back.
    QTest::newRow("replay first") << false << Page::of(Feature::livingNotch) << std::optional(Step{0, 9}) << false;
    QTest::newRow("replay last") << false << Page::of(Feature::everyScreen) << std::optional(Step{8, 9}) << true;
    // setPage takes a page outside the list, and the model then answers as if it stood on the
    // first one.
    QTest::newRow("not in the list") << false << hello << std::optional(Step{0, 9}) << false;
}

void OnboardingModelTest::stepsAndBack()
{
    QFETCH(bool, firstRun);
    QFETCH(Page, page);
    QFETCH(std::optional<Step>, step);
    QFETCH(bool, canGoBack);
    OnboardingModel model(firstRun ? OnboardingModel::firstRunPages() : OnboardingModel::allFeatures());
    model.setPage(page);
    QCOMPARE(model.step(), step);
    QCOMPARE(model.canGoBack(), canGoBack);
}

// A new model starts on the first page, and going back from there neither moves nor emits
// pageChanged.
void OnboardingModelTest::goBackOnTheFirstPageStays()
{
    OnboardingModel model(OnboardingModel::firstRunPages());
    QSignalSpy changed(&model, &OnboardingModel::pageChanged);
    model.goBack();
    QCOMPARE(model.page(), Page::of(Kind::hello));
    QCOMPARE(changed.count(), 0);
    // Two steps forward reach index 2, the second feature; one back gives index 1, livingNotch.
    model.advance();
    model.advance();
    model.goBack();
    QCOMPARE(model.page(), Page::of(Feature::livingNotch));
}

void OnboardingModelTest::advanceWalksToTheEnd()
{
    OnboardingModel model(OnboardingModel::allFeatures());
    // A replay never reaches ready: the dots go 0 to 8 of 9.
    for (int index = 0; index < 9; ++index) {
        QCOMPARE(model.step(), std::optional(Step{index, 9}));
        // Nine pages need eight advances. One more would pass the last page, which closes.
        if (index < 8)
            model.advance();
    }
    QVERIFY(model.onLastPage());
}

// The order counts: close comes before finish. The model also stays on ready instead of running
// off the end of its list.
void OnboardingModelTest::passingReadyClosesThenFinishesOnce()
{
    OnboardingModel model(OnboardingModel::firstRunPages());
    QStringList calls;
    model.onClose = [&] { calls << QStringLiteral("close"); };
    model.onFinish = [&] { calls << QStringLiteral("finish"); };
    model.setPage(Page::of(Kind::ready));
    model.advance();
    QCOMPARE(calls, (QStringList{QStringLiteral("close"), QStringLiteral("finish")}));
    QCOMPARE(model.page(), Page::of(Kind::ready));
}

// Finishing belongs to passing ready, not to reaching the end of a list, so a replay closes
// without it.
void OnboardingModelTest::passingTheLastFeatureOnlyCloses()
{
    OnboardingModel model(OnboardingModel::allFeatures());
    int closed = 0;
    int finished = 0;
    model.onClose = [&] { ++closed; };
    model.onFinish = [&] { ++finished; };
    model.setPage(Page::of(Feature::everyScreen));
    model.advance();
    QCOMPARE(closed, 1);
    QCOMPARE(finished, 0);
}

void OnboardingModelTest::closingMayDeleteTheModel()
{
    // The window's close drops its content, which owns the model, while the
    // model is still inside `advance`: the finish must still run, once, and
    // nothing of the freed model be touched (the sanitizer build checks).
    auto* model = new OnboardingModel(OnboardingModel::firstRunPages());
    // Becomes null when the model is destroyed, so the check below never touches the freed
    // pointer.
    QPointer<OnboardingModel> watched(model);
    int finished = 0;
    model->onClose = [model] { delete model; };
    model->onFinish = [&] { ++finished; };
    model->setPage(Page::of(Kind::ready));
    model->advance();
    QVERIFY(watched.isNull());
    QCOMPARE(finished, 1);
}

// Setting the current page again is not a change. Listeners can take each pageChanged as a real
// move.
void OnboardingModelTest::samePageNotifiesNobody()
{
    OnboardingModel model(OnboardingModel::firstRunPages());
    QSignalSpy changed(&model, &OnboardingModel::pageChanged);
    model.setPage(Page::of(Kind::hello));
    QCOMPARE(changed.count(), 0);
    // A jump over several pages still sends one signal. Agents is the second feature, so its step
    // index is 2.
    model.setPage(Page::of(Feature::agents));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.step(), std::optional(Step{2, 12}));
}

// The model needs no widgets, so a plain core application is enough.
QTEST_GUILESS_MAIN(OnboardingModelTest)
#include "tst_onboarding_model.moc"
