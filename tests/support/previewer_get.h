// The previewer driven as a user reads one message: a left click on the docklet opens it, and on the
// first account the line that names `subject` (the first line when `subject` is empty) is got.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_driver.h"
#include "resource_ids.h"
#include "stand_in_dock.h"

// The previewer's text once the Get has ended (empty when the previewer never opened).
inline std::string GetThroughPreviewer(dockhost::DockletSlot* slot, const std::string& subject) {
  std::string text;
  DriverThread driver([&] {
    dialog_driver::Dialog previewer = dialog_driver::WaitForDialog("E-mail previewer");
    if (!previewer.Valid()) return;
    previewer.SelectComboItem(IDC_PREVIEWER_ACCOUNTS, 0);
    const std::vector<std::string> lines = previewer.ListItems(IDC_PREVIEWER_MESSAGES);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (subject.empty() || lines[i].find(subject) != std::string::npos) {
        previewer.SelectListItem(IDC_PREVIEWER_MESSAGES, static_cast<int>(i));
        break;
      }
    }
    if (previewer.Click(IDC_PREVIEWER_GET))
      dialog_driver::WaitFor(
          [&] { return previewer.Text(IDC_PREVIEWER_STATUS).empty() && previewer.Enabled(IDC_PREVIEWER_GET); }, 20000);
    text = previewer.Text(IDC_PREVIEWER_TEXT);
    previewer.Close();
  });
  EXPECT_TRUE(slot->LeftClick());
  driver.Join();
  return text;
}
