#include "flow/view_states/view_state.h"
#include "shell/plugin_editor.h"
#include "shell/plugin_processor.h"
#include "support/temp_home.h"
#include "view/mvp_view_component.h"

#include <gtest/gtest.h>

namespace sonvella
{
namespace
{
// The main view among the editor's children.
MVP_VIEW_COMPONENT_T* view_of (const PLUGIN_EDITOR_T& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* view = dynamic_cast<MVP_VIEW_COMPONENT_T*> (child))
            return view;

    return nullptr;
}
} // namespace

TEST (PLUGIN_EDITOR, OpensAt1280x720WithTheViewFillingIt)
{
    test::TEMP_HOME_T home;
    PLUGIN_PROCESSOR_T processor;
    PLUGIN_EDITOR_T editor (processor);

    EXPECT_EQ (editor.getWidth(), 1280);
    EXPECT_EQ (editor.getHeight(), 720);
    ASSERT_NE (view_of (editor), nullptr);
    // The view works on the processor's context: its start-up (no stored session) set the state there.
    EXPECT_EQ (processor.context.current_state.load(), ONBOARDING_WELCOME);
    EXPECT_EQ (view_of (editor)->getParentComponent(), &editor);
    EXPECT_TRUE (view_of (editor)->isVisible());
    EXPECT_EQ (view_of (editor)->getBounds(), editor.getLocalBounds());
    EXPECT_TRUE (editor.isResizable());
}

TEST (PLUGIN_EDITOR, ResizingKeepsLimitsAndSixteenByNine)
{
    test::TEMP_HOME_T home;
    PLUGIN_PROCESSOR_T processor;
    PLUGIN_EDITOR_T editor (processor);
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 16.0 / 9.0);

    // A size asked for by the corner resizer or a host, and the one the editor takes: within
    // 640 x 480 ... 4096 x 3072, and 16:9.
    struct CASE_T
    {
        juce::Rectangle<int> asked;
        juce::Point<int> taken;
    };
    for (const auto& c : { CASE_T { { 0, 0, 100, 100 }, { 853, 480 } },
                           CASE_T { { 0, 0, 9000, 9000 }, { 4096, 2304 } },
                           CASE_T { { 0, 0, 1920, 1000 }, { 1920, 1080 } } })
    {
        constrainer->setBoundsForComponent (&editor, c.asked, false, false, true, true);
        EXPECT_EQ (juce::Point<int> (editor.getWidth(), editor.getHeight()), c.taken) << c.asked.toString();
        EXPECT_EQ (view_of (editor)->getBounds(), editor.getLocalBounds());
    }
}

TEST (PLUGIN_EDITOR, CoversAParentOfAnotherShape)
{
    test::TEMP_HOME_T home;
    PLUGIN_PROCESSOR_T processor;
    juce::Component parent;
    parent.setSize (1000, 1000);
    auto editor = std::make_unique<PLUGIN_EDITOR_T> (processor);
    parent.addAndMakeVisible (*editor);

    parent.setSize (1111, 1000);
    EXPECT_EQ (editor->getBounds(), parent.getLocalBounds());
    EXPECT_EQ (view_of (*editor)->getBounds(), parent.getLocalBounds());

    juce::Component::SafePointer<juce::Component> view (view_of (*editor));
    editor.reset();
    EXPECT_EQ (view.getComponent(), nullptr);
    // The view's start-up (no stored session here) set the state; closing the editor keeps it.
    EXPECT_EQ (processor.context.current_state.load(), ONBOARDING_WELCOME);
}

// The stand-alone window's content asks its editor, through the editor's size rules, to fill it
// whenever the window is resized, and then takes the editor's size as its own.
TEST (PLUGIN_EDITOR, FillsAWindowResizedToAnotherShapeThroughItsSizeRules)
{
    struct CONTENT_T final : public juce::Component
    {
        void resized() override
        {
            if (editor != nullptr)
                editor->setBoundsConstrained (getLocalBounds());
        }

        juce::AudioProcessorEditor* editor = nullptr;
    };

    test::TEMP_HOME_T home;
    PLUGIN_PROCESSOR_T processor;
    PLUGIN_EDITOR_T editor (processor);
    CONTENT_T content;
    content.setSize (1280, 720);
    content.addAndMakeVisible (editor);
    content.editor = &editor;

    for (const auto size : { juce::Point<int> (1000, 776), juce::Point<int> (1920, 776), juce::Point<int> (1280, 720) })
    {
        content.setSize (size.x, size.y);
        EXPECT_EQ (editor.getBounds(), content.getLocalBounds());
        EXPECT_EQ (view_of (editor)->getBounds(), content.getLocalBounds());
    }

    content.removeChildComponent (&editor);
}

// A host's scale is the editor's transform: the editor covers its parent in the parent's pixels,
// its own size the parent's over the scale, as a host resizes it.
TEST (PLUGIN_EDITOR, AtAHostsScaleCoversItsParentInItsOwnUnits)
{
    test::TEMP_HOME_T home;
    PLUGIN_PROCESSOR_T processor;
    juce::Component parent;
    parent.setSize (1280, 720);
    PLUGIN_EDITOR_T editor (processor);
    parent.addAndMakeVisible (editor);

    struct CASE_T
    {
        float scale;
        juce::Point<int> parent_size;
        juce::Rectangle<int> editor_bounds;
    };
    for (const auto& c : { CASE_T { 2.0f, { 2560, 1440 }, { 0, 0, 1280, 720 } },
                           CASE_T { 2.0f, { 3000, 1440 }, { 0, 0, 1500, 720 } },
                           CASE_T { 1.5f, { 1601, 900 }, { 0, 0, 1068, 600 } } })
    {
        editor.setScaleFactor (c.scale);
        parent.setSize (c.parent_size.x, c.parent_size.y);
        EXPECT_EQ (editor.getBounds(), c.editor_bounds) << c.scale << " in " << parent.getLocalBounds().toString();
        EXPECT_TRUE (parent.getLocalArea (&editor, editor.getLocalBounds()).contains (parent.getLocalBounds()));
        EXPECT_EQ (view_of (editor)->getBounds(), editor.getLocalBounds());
    }

    parent.removeChildComponent (&editor);
}

TEST (PLUGIN_EDITOR, PaintsTheDarkBackground)
{
    test::TEMP_HOME_T home;
    PLUGIN_PROCESSOR_T processor;
    PLUGIN_EDITOR_T editor (processor);
    view_of (editor)->setVisible (false);
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff111418));
    EXPECT_EQ (image.getPixelAt (1270, 710), juce::Colour (0xff111418));
}
} // namespace sonvella
