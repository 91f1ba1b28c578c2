#pragma once
// An uploaded record compared with what the recorder sends back when asked for it afterwards,
// field by field, and the one status line that tells the pilot the outcome.

#include <optional>
#include <string>
#include <vector>

#include "core/records/declaration.h"
#include "core/records/vtm_config.h"

// The fields that differ, in record order: "pilot name", "date", "TP2 zone", "finish position".
// Reserved bytes belong to the recorder and are not compared.
std::vector<std::string> DeclarationDifferences(const sDecl& sent, const sDecl& readBack);
std::vector<std::string> SettingsDifferences(const VtmConfig& sent, const VtmConfig& readBack);

// "Task A uploaded and verified"; "Task A uploaded, but reads back different: pilot name, TP2
// zone"; "Task A uploaded, not verified" when `differences` is none (the recorder did not
// answer the read-back). `what` names the record: "Task A", "Settings".
std::string ReadBackText(const std::string& what,
                         const std::optional<std::vector<std::string>>& differences);
