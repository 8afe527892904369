// The survey's folder and its times: where the maker's survey tool reads the product data, the current time
// and the process's start as UTC, and their text. Records and operations of the modern layer's ground, so
// that the start's survey files and the network games' log both reach them without either asking the other.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

// survey_folder: the survey folder with its trailing separator, made when missing; null when it cannot be
// made (the next call tries again).
const char* survey_folder();

// The current time and the process's start, broken down as UTC (year since 1900, month 0 to 11).
bool survey_utc_now(std::tm* out);
bool process_start_time(std::tm* out);

// write_iso_time: "YYYY-MM-DDTHH:MM:SS" of a broken-down time, without a zone.
void        write_iso_time(FILE* file, const std::tm& time);
std::string iso_time_text(const std::tm& time);
