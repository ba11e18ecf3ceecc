#include "framework/UGrafyxCommon.h"

#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/forms.h"

TEST(QvGrafyxUI, AfterPaintRunsOncePerPaintWithTheChartAsSender) {
    TForm Form(nullptr);
    Form.SetBorderStyle(bsNone);
    Form.SetBounds(0, 0, 300, 200);
    auto* Chart = New<TQvGrafyxUI>(&Form);
    Chart->SetParent(&Form);
    Chart->SetBounds(0, 0, 300, 200);
    EXPECT_FALSE(Chart->OnAfterPaint);

    std::vector<TObject*> Senders;
    Chart->OnAfterPaint = [&](TObject* Sender) { Senders.push_back(Sender); };
    Form.Show();
    Application->ProcessMessages();
    ASSERT_FALSE(Senders.empty());
    const size_t Before = Senders.size();
    Chart->Invalidate();
    Application->ProcessMessages();
    EXPECT_EQ(Senders.size(), Before + 1);
    for (TObject* s : Senders) EXPECT_EQ(s, Chart);
}
