/*
 * Runs a property page on which the user picks the data source and the channels of a sink. The
 * constructor places a source list and two headings around a tree that already lies on the page,
 * then fills list and tree from the sink. Choosing a source refills the tree and passes the source
 * on to the sink; switching a channel on or off in the tree changes the sink's channel list. The
 * handler keeps plain pointers to components that may be destroyed before it, so it registers for
 * their removal and drops them in Notification.
 */
#include "framework/UPropertyPageHandler.h"

#include <algorithm>
#include <vector>

#include "framework/XqMeasIntfEx.h"
#include "framework/XqMeasureLinkEx.h"
#include "framework/XqMeasureSourceEx.h"
#include "platform/core/classes.h"
#include "platform/ui/stdctrls.h"
#include "toolkit/WizardTopicDot.h"

namespace {

// A source is listed by its description; one without a description by its name, never as a blank entry.
std::string EntryText(const TXqMeasureSourceEx& Source) {
    return Source.ObjectDescription().empty() ? Source.Name() : Source.ObjectDescription();
}

TWizardTopicDotLabel* Heading(TWinControl* Parent, const char* Caption, int Top) {
    auto* label = New<TWizardTopicDotLabel>(Parent);
    label->SetParent(Parent);
    label->SetCaption(Caption);
    // A parent 300 wide gives a heading of 276, from 16 at the left to 8 before the right edge.
    // The height is at least one line of text.
    label->SetBounds(16, Top, Parent->Width() - 16 - 8, std::max(label->Height(), label->LineHeight()));
    return label;
}

}  // namespace

TQvPropertyPageHandler::TQvPropertyPageHandler(TQvMSSink* Sink, THVKTansparentTreeView* TreeView)
    : TComponent(nullptr), FSink(Sink), FTreeView(TreeView) {
    TWinControl* parent = TreeView ? TreeView->Parent() : nullptr;
    if (!parent) throw EInvalidOperation("The channel tree of a property page must lie on the page");
    const int w = parent->Width();
    const int h = parent->Height();
    TWizardTopicDotLabel* sources = Heading(parent, "Data sources:", 16);

    // The page owns the list, so the list is destroyed with the page and not by this handler; the
    // Watch below lets Notification drop the pointer when that happens.
    FSourceComboBox = New<TComboBox>(parent);
    FSourceComboBox->SetParent(parent);
    FSourceComboBox->SetStyle(csDropDownList);
    FSourceComboBox->SetBounds(32, sources->Height() + 24, w - 32 - 8, FSourceComboBox->Height());
    FSourceComboBox->SetAnchors({akLeft, akTop, akRight});
    FSourceComboBox->SetTabOrder(1);
    FSourceComboBox->OnDropDown = [this](TObject* Sender) { DoOnMeasureSourceComboDropDown(Sender); };

    // The list starts 24 below the first heading's height, so adding 32 leaves a gap of 8 under
    // it: with heights of 16 and 21 the list spans 40 to 61 and this heading starts at 69.
    TWizardTopicDotLabel* channels = Heading(parent, "Channels:", sources->Height() + FSourceComboBox->Height() + 32);
    FTreeView->SetAlign(alNone);
    const int top = channels->Top() + channels->Height() + 8;
    FTreeView->SetBounds(32, top, w - 32 - 8, h - top - 8);
    FTreeView->SetAnchors({akLeft, akTop, akRight, akBottom});
    FTreeView->SetTabOrder(2);
    Watch(FTreeView);
    Watch(FSourceComboBox);

    if (FSink) {
        Watch(FSink);
        FSource = FSink->GetMeasureSource();
        Watch(FSource);
        if (TComponent* owner = FSink->Owner()) {
            // Sources are looked for among the components that share the sink's owner. A component
            // of another type gives a null cast, which AddSourceEntry ignores.
            for (int i = 0; i < owner->ComponentCount(); ++i) {
                AddSourceEntry(dynamic_cast<TXqMeasureSourceEx*>(owner->Components(i)));
            }
        }
    }
    // Selected before OnChange is attached, so that showing the current source cannot write it
    // back to the sink.
    if (FSource) SelectEntry(EntryText(*FSource));

    FSourceComboBox->OnChange = [this](TObject* Sender) { DoOnMeasureSourceComboChange(Sender); };
    FTreeView->OnItemClick = [this](TObject* Sender, int Id, THVKTreeViewItemStates State) {
        DoOnClickTreeviewChannel(Sender, Id, State);
    };
    FTreeView->OnToMuchChannelsOn = [this](TObject* Sender) { DoOnToMuchChannels(Sender); };
    FTreeView->SetAutoExpand(false);
    FillTreeViewChannels();
}

TQvPropertyPageHandler::~TQvPropertyPageHandler() = default;

// Without this registration a component with another owner could be destroyed unnoticed, and the
// pointer kept here would dangle.
void TQvPropertyPageHandler::Watch(TComponent* Component) {
    if (Component) Component->FreeNotification(this);
}

void TQvPropertyPageHandler::AddSourceEntry(TXqMeasureSourceEx* Source) {
    if (!Source) return;
    Watch(Source);
    FSourceComboBox->Items()->AddObject(EntryText(*Source), Source);
}

// A source that the sink's own blocks reach (the sink is a source too, as the channel selector is)
// would send them round without end.
bool TQvPropertyPageHandler::ReadsTheSink(const TXqMeasureSourceEx* Source) const {
    return !SourceChain(FSink, Source).empty();
}

// The first entry with exactly this text, or none.
void TQvPropertyPageHandler::SelectEntry(const std::string& Text) {
    TStrings* items = FSourceComboBox->Items();
    for (int i = 0; i < items->Count(); ++i) {
        if (items->Strings(i) == Text) {
            FSourceComboBox->SetItemIndex(i);
            return;
        }
    }
    FSourceComboBox->SetItemIndex(-1);
}

void TQvPropertyPageHandler::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // The pointers go first, so that the steps below no longer use a control that is being
    // destroyed; FillTreeViewChannels returns at once without a tree.
    if (AComponent == FTreeView) FTreeView = nullptr;
    if (AComponent == FSourceComboBox) FSourceComboBox = nullptr;
    if (AComponent == FSink) FSink = nullptr;
    if (FSourceComboBox) {
        TStrings* items = FSourceComboBox->Items();
        // Runs backwards because a deletion moves the later entries down by one, and a forward
        // loop would step over the next one.
        for (int i = items->Count() - 1; i >= 0; --i) {
            if (items->Objects(i) == AComponent) items->Delete(i);
        }
    }
    if (FSource && AComponent == static_cast<TComponent*>(FSource)) {
        // Cleared before the refill, which would otherwise read channels from a source being
        // destroyed; with no source the tree ends up empty.
        FSource = nullptr;
        FillTreeViewChannels();
    }
}

// Changes only the handler's source and the tree; telling the sink is left to
// DoOnMeasureSourceComboChange.
void TQvPropertyPageHandler::SetMeasureSource(TXqMeasureSourceEx* Source) {
    FSource = Source;
    Watch(FSource);
    FillTreeViewChannels();
}

void TQvPropertyPageHandler::FillTreeViewChannels() {
    if (!FTreeView) return;
    FTreeView->Items()->Clear();
    if (!FSource) return;
    const int count = FSource->GetChannelListCount();
    // The sink's needs set how many channels may be on at once: 0, 1, 2 or as many as the source
    // has. Without a sink it is 0.
    const TQvMeasureSourceNeeds needs = FSink ? FSink->ChannelNeeds : qvmsnNoChannels;
    switch (needs) {
        case qvmsnNoChannels: FTreeView->SetMaximalActiveChannel(0); break;
        case qvmsnSingleChannel: FTreeView->SetMaximalActiveChannel(1); break;
        case qvmsnDualChannel: FTreeView->SetMaximalActiveChannel(2); break;
        case qvmsnChannelList: FTreeView->SetMaximalActiveChannel(count); break;
    }
    std::vector<THVKTreeViewItem> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        records[static_cast<size_t>(i)].Name = FSource->GetChannelList(i)->Name;
        records[static_cast<size_t>(i)].State = tvisOff;
        // The Id is the position in the source's channel list. It comes back in
        // DoOnClickTreeviewChannel, which hands it to the sink unchanged.
        records[static_cast<size_t>(i)].Id = i;
    }
    if (count == 0) return;
    for (int j = 0; FSink && j < FSink->GetChannelCount(); ++j) {
        const int index = FSink->GetChannelArray(static_cast<uint32_t>(j));
        // The sink may name a position that this source does not have; it is passed over, since
        // writing it would go outside records.
        if (index >= 0 && index < count) records[static_cast<size_t>(index)].State = tvisOn;
    }
    // Passes the index of the last record, 7 for 8 channels, which is why an empty list has to
    // return earlier.
    FTreeView->AddItemList(records.data(), count - 1);
}

void TQvPropertyPageHandler::DoOnMeasureSourceComboDropDown(TObject* Sender) {
    auto* combo = dynamic_cast<TComboBox*>(Sender);
    if (!combo || combo != FSourceComboBox || !FSink) return;
    // Read before Clear drops the entries. The rebuild picks up sources that came or went since
    // the last time; if the kept one is no longer listed, nothing is selected.
    const std::string kept = combo->Text();
    combo->Clear();
    if (TComponent* owner = FSink->Owner()) {
        for (int i = 0; i < owner->ComponentCount(); ++i) {
            auto* source = dynamic_cast<TXqMeasureSourceEx*>(owner->Components(i));
            if (source && source->Name() != FSink->Name() && !ReadsTheSink(source)) AddSourceEntry(source);
        }
    }
    SelectEntry(kept);
}

void TQvPropertyPageHandler::DoOnMeasureSourceComboChange(TObject*) {
    if (!FSourceComboBox || !FSink) return;
    const int index = FSourceComboBox->ItemIndex();
    if (index < 0) return;
    auto* chosen = dynamic_cast<TXqMeasureSourceEx*>(FSourceComboBox->Items()->Objects(index));
    // A panel that is a source itself is listed until the list is first dropped down; it never
    // becomes its own source, nor takes one that its own blocks reach.
    if (!chosen || static_cast<TComponent*>(chosen) == static_cast<TComponent*>(FSink) || ReadsTheSink(chosen)) {
        // A refused choice puts the current source's entry back, so the list does not show a
        // source that the sink never received.
        SelectEntry(FSource ? EntryText(*FSource) : std::string());
        return;
    }
    SetMeasureSource(chosen);
    FSink->SetMeasureSource(FSource);
}

void TQvPropertyPageHandler::DoOnClickTreeviewChannel(TObject*, int Id, THVKTreeViewItemStates State) {
    // A mark set by DoOnToMuchChannels swallows one click, so the channel beyond the limit does
    // not reach the sink. It is cleared here, and the next click counts again.
    if (FSkipNextClick || Id < 0 || !FSink) {
        FSkipNextClick = false;
        return;
    }
    if (State == tvisOn) {
        FSink->ChannelAdd(Id);
    } else if (State == tvisOff && FSink->GetChannelCount() > 0) {
        if (FSink->GetChannelCount() == 1) {
            FSink->ChannelClear();
        } else {
            // One channel is removed by rebuilding the list: 2, 5, 7 with 5 switched off becomes
            // 2, 7 in the same order. The others have to be collected before ChannelClear, which
            // empties the list they are read from.
            std::vector<int> others;
            for (int j = 0; j < FSink->GetChannelCount(); ++j) {
                const int index = FSink->GetChannelArray(static_cast<uint32_t>(j));
                if (index != Id) others.push_back(index);
            }
            FSink->ChannelClear();
            FSink->ChannelAddMultiple(others);
        }
    }
    FSkipNextClick = false;
}

void TQvPropertyPageHandler::DoOnToMuchChannels(TObject*) { FSkipNextClick = true; }
