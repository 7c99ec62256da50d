#include "view/mvp_view_component.h"

#include "backend/auth/auth_api.h"
#include "backend/auth/auth_session.h"
#include "base/app_colours.h"
#include "base/log/file_log.h"
#include "base/threads/while_alive.h"
#include "flow/app_context.h"
#include "flow/signin/session_follow.h"
#include "flow/signin/sign_in.h"
#include "flow/view_states/view_state.h"
#include "flow/view_states/view_state_machine.h"
#include "view/controls/control_kinds.h"
#include "view/design/design_document.h"
#include "view/renderer/component_image_cache.h"
#include "view/renderer/figma_node_renderer.h"

#include <cmath>

namespace sonvella
{
namespace
{
// The safety net for state changes made without a report. It runs while nothing changes: ten
// wake-ups a second of the framework's timer thread and of the message thread, each tick an atomic
// read and a comparison. Idle, the stand-alone program's threads wake about 900 times a second (the
// audio device's), so these 20 are within the benchmark's spread (docs/benchmarks.md).
constexpr int VIEW_TIMER_HZ = 10;

// The stored token could not be checked now, for `why`: the session stays.
void log_token_not_checked (const juce::String& why)
{
    log_line ("[mvp_view] stored token not checked: " + why + "; the session is kept and checked again at the next start");
}
} // namespace

MVP_VIEW_COMPONENT_T::MVP_VIEW_COMPONENT_T (APP_CONTEXT_T* context_to_use)
    : FOCUS_RING_SCOPE_T (static_cast<juce::Component&> (*this)),
      context (context_to_use)
{
    state_views.max_load_factor (1.0f);
    state_views.rehash (8);
    setOpaque (true);
    // A repaint with nothing changed copies the image; a change redraws only what it touched.
    setCachedComponentImage (new COMPONENT_IMAGE_CACHE_T (*this));

    // Parsed by the first view of the process; every later one draws from the same records.
    show_design (embedded_design());

    startTimerHz (VIEW_TIMER_HZ);
    context->current_state_changes.addChangeListener (this);
    resume_session();
}

MVP_VIEW_COMPONENT_T::~MVP_VIEW_COMPONENT_T()
{
    context->current_state_changes.removeChangeListener (this);
    status_text = {};
    state_views.clear();
}

void MVP_VIEW_COMPONENT_T::load_design_resource (const char* data, int size)
{
    show_design (read_design_block (data, size));
}

void MVP_VIEW_COMPONENT_T::load_design (const juce::String& design_text)
{
    show_design (read_design_document (design_text));
}

void MVP_VIEW_COMPONENT_T::show_design (const std::shared_ptr<const DESIGN_DOCUMENT_T>& document)
{
    if (document->states.empty())
    {
        status_text = document->status_text;
        repaint();
        return;
    }

    // A state listed again replaces the tree built before it.
    for (const auto& tree : document->states)
        add_state_view (tree.state, share_state_tree (document, tree));

    design_loaded = ! state_views.empty();
    update_visibility();
    repaint();
}

// The tree's renderers read the node records where the document keeps them; the tree keeps the
// document alive.
void MVP_VIEW_COMPONENT_T::add_state_view (int32_t state, const std::shared_ptr<const FIGMA_NODE_T>& node)
{
    const auto width = node->w;
    const auto height = node->h;
    auto root = std::make_unique<FIGMA_NODE_RENDERER_T> (node, make_control_callback());

    root->setBounds (0, 0, juce::roundToInt (width), juce::roundToInt (height));
    addChildComponent (*root);

    STATE_VIEW_T entry { std::move (root), width, height };
    fit_state_view (entry);
    state_views[state] = std::move (entry);
}

void MVP_VIEW_COMPONENT_T::fit_state_view (STATE_VIEW_T& entry)
{
    if (entry.root == nullptr || entry.width <= 0.0f || entry.height <= 0.0f)
        return;

    const auto view_width = (float) getWidth();
    const auto view_height = (float) getHeight();
    const auto scale = juce::jmin (view_height / entry.height, view_width / entry.width);

    entry.root->setTransform (juce::AffineTransform::scale (scale)
                                  .translated ((view_width - scale * entry.width) * 0.5f,
                                               (view_height - scale * entry.height) * 0.5f));
    place_on_pixels (entry, juce::Component::getApproximateScaleFactorForComponent (this));
}

// The tree's design units lie on whole screen pixels when the screen's pixels per view unit, the
// scale and the offsets, in screen pixels, are all whole numbers (the view is drawn into its kept
// image then, whose pixels start at the view's corner).
void MVP_VIEW_COMPONENT_T::place_on_pixels (STATE_VIEW_T& entry, float screen_scale)
{
    const auto is_whole = [] (float value) { return std::abs (value - std::round (value)) < 1.0e-4f; };
    const auto transform = entry.root->getTransform();

    entry.root->set_whole_pixel_placement (is_whole (screen_scale) && is_whole (transform.mat00 * screen_scale)
                                           && is_whole (transform.mat02 * screen_scale)
                                           && is_whole (transform.mat12 * screen_scale));
}

void MVP_VIEW_COMPONENT_T::resized()
{
    for (auto& [state, entry] : state_views)
        fit_state_view (entry);
}

void MVP_VIEW_COMPONENT_T::update_visibility()
{
    for (auto& [state, entry] : state_views)
        if (entry.root != nullptr)
            entry.root->setVisible (state == active_state);
}

void MVP_VIEW_COMPONENT_T::timerCallback()
{
    follow_current_state();
}

void MVP_VIEW_COMPONENT_T::changeListenerCallback (juce::ChangeBroadcaster*)
{
    follow_current_state();
}

// One atomic read and a comparison when nothing changed.
void MVP_VIEW_COMPONENT_T::follow_current_state()
{
    const auto current = context->current_state.load();

    if (current == observed_state)
        return;

    observed_state = current;
    active_state = current;
    update_visibility();

    // Showing one panel and hiding another is a change of the tree screen readers see; the
    // framework reports neither, so the view says it.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::structureChanged);

    log_line ("[mvp_view] active state -> " + view_state_name (current));
}

void MVP_VIEW_COMPONENT_T::paint (juce::Graphics& g)
{
    if (const auto shown = state_views.find (active_state); shown != state_views.end() && shown->second.root != nullptr)
    {
        // The screen's scale is known for sure only here.
        place_on_pixels (shown->second, g.getInternalContext().getPhysicalPixelScaleFactor());

        // An opaque tree covers the pixels wholly inside its box: only the letterbox around it and
        // the pixels its edges cover in part need the background.
        if (const auto& root = *shown->second.root; root.isVisible() && root.isOpaque())
            g.excludeClipRegion (root.getLocalBounds().toFloat().transformedBy (root.getTransform()).getLargestIntegerWithin());
    }

    g.fillAll (APP_BACKGROUND_COLOUR);

    if (design_loaded)
        return;

    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.setFont (juce::Font (juce::FontOptions (16.0f)));
    g.drawText (status_text.isNotEmpty() ? "design.json: " + status_text : juce::String ("design.json not loaded"),
                getLocalBounds(), juce::Justification::centred, false);
}

void MVP_VIEW_COMPONENT_T::on_control_event (const CONTROL_EVENT_T& event)
{
    const auto files_text = control_kind_for (event.kind).files_text;

    if (files_text)
    {
        const juce::ScopedLock hold (context->lock);
        context->text_inputs[event.control_name.toStdString()] = event.value.toString();
    }

    log_line ("[control] " + event.kind + ": " + event.control_name + " (trigger=" + event.trigger
              + ", event=" + event.event + ")");

    if (files_text)
        return;

    // A change of state reaches the view through the context's report, at the loop's next turn.
    if (event.trigger.isNotEmpty())
        dispatch_trigger (event.trigger, context);
}

void MVP_VIEW_COMPONENT_T::resume_session()
{
    // From here on the view follows a session stored anywhere. Made first, so that a session
    // stored while this one is resumed is followed too (the follower signs nobody in twice).
    session_follower = std::make_unique<SESSION_FOLLOWER_T> (*context);

    // Another process (the stand-alone program, another host) may have stored or deleted the
    // session since this process last read it.
    refresh_session();
    auto& session = auth_session();

    if (session_is_valid (session))
    {
        complete_sign_in (*context, session.user_email, session.user_role);
        active_state = MAIN_VIEW;
        observed_state = MAIN_VIEW;
        update_visibility();
        log_line ("[mvp_view] resuming signed-in session for " + session.user_email);

        // Only the backend refusing the token clears the stored session, and only while it still
        // holds that token: this run stays signed in, and a session stored meanwhile stays. A
        // check that could not be made (offline, a backend in trouble, a keyring that could not
        // be read) keeps the session, and the next start checks again. A token kept in the
        // keyring is read there first, off the message thread. A result that arrives after the
        // context is gone is dropped.
        find_session_token (while_alive (*context, [] (APP_CONTEXT_T& alive, const KEYRING_ANSWER_T& answer) {
            if (answer.outcome != KEYRING_DONE || answer.token.isEmpty())
            {
                log_token_not_checked (answer.outcome == KEYRING_NO_ITEM ? juce::String ("the keyring holds no token for this account")
                                                                         : "the keyring could not be read (" + answer.problem + ")");
                return;
            }

            alive.backend.api.verify_token (answer.token, while_alive (alive, [token = answer.token] (APP_CONTEXT_T&, const AUTH_RESULT_T& result) {
                                                if (result.ok)
                                                    return;

                                                if (! token_refused (result))
                                                {
                                                    log_token_not_checked (token_unchecked_reason (result));
                                                    return;
                                                }

                                                log_line (juce::String::fromUTF8 ("[mvp_view] stored token rejected \xe2\x80\x94 clearing"));
                                                clear_session (auth_session(), token);
                                            }));
        }));

        return;
    }

    const auto welcome = view_state_from_name ("ONBOARDING_WELCOME").value_or (ONBOARDING_WELCOME);
    context->set_current_state (welcome);
    active_state = welcome;
    observed_state = welcome;
    update_visibility();
    log_line (juce::String::fromUTF8 ("[mvp_view] no session \xe2\x80\x94 starting at ONBOARDING_WELCOME"));
}

CONTROL_CALLBACK_T MVP_VIEW_COMPONENT_T::make_control_callback()
{
    return [this] (const CONTROL_EVENT_T& event) { on_control_event (event); };
}
} // namespace sonvella
