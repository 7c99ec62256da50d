// Paints every view state of the embedded design with the program's own main view and writes
// one PNG per state, for the README: state_shots <output folder> [width height]
#include "flow/app_context.h"
#include "flow/view_states/view_state.h"
#include "view/mvp_view_component.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Exits 2 on a wrong argument count, 1 when a PNG cannot be written, and 0 once every state is
// written.
int main (int argc, char** argv)
{
    if (argc != 2 && argc != 4)
    {
        std::fprintf (stderr, "usage: state_shots <output folder> [width height]\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce_init;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // std::atoi gives 0 for non-numeric text; without the optional pair the view is 1280 by 720.
    const auto width = argc == 4 ? std::atoi (argv[2]) : 1280;
    const auto height = argc == 4 ? std::atoi (argv[3]) : 720;
    // The result is not checked; a folder that cannot be made shows up as the first failed
    // openedOk.
    folder.createDirectory();

    sonvella::APP_CONTEXT_T context;
    sonvella::MVP_VIEW_COMPONENT_T view (&context);
    view.setSize (width, height);

    for (const int32_t state : sonvella::VIEW_STATES)
    {
        context.current_state = state;
        // No message loop runs here, so timerCallback is called directly after current_state is
        // set and before the snapshot.
        view.timerCallback();

        const auto file = folder.getChildFile (sonvella::view_state_name (state) + ".png");
        // FileOutputStream writes after the end of an existing file, so the old PNG is deleted
        // first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (view.createComponentSnapshot (view.getLocalBounds()), out))
        {
            std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }

        std::printf ("%s\n", file.getFullPathName().toRawUTF8());
    }

    return 0;
}
