/*
 * Decides what the home screen's content area shows: progress, an error, an empty-result message,
 * or titled sections of record positions. planContent works on the records that filterRecords
 * keeps. With no filter, no query and no category filter, it builds the start page from
 * topSelection plus one capped section for each enabled category. gridColumns picks the grid width
 * from the window size.
 */
#include "core/content_plan.h"

#include <algorithm>

#include "core/vocabulary.h"

namespace velmor {

bool isRu(std::string_view title)
{
    // Only lowercase letters count, so capitals and digits weigh nothing; a title with neither
    // kind counts as Russian, since 0 >= 0.
    int cyrillic = 0;
    int latin = 0;
    for (std::size_t i = 0; i < title.size(); ++i) {
        const auto c = static_cast<unsigned char>(title[i]);
        if (c >= 'a' && c <= 'z') {
            ++latin;
        } else if ((c == 0xD0 || c == 0xD1) && i + 1 < title.size()) {
            const auto next = static_cast<unsigned char>(title[i + 1]);
            // а..п = D0 B0..BF, р..я = D1 80..8F, ё = D1 91
            if ((c == 0xD0 && next >= 0xB0 && next <= 0xBF)
                || (c == 0xD1 && ((next >= 0x80 && next <= 0x8F) || next == 0x91)))
                ++cyrillic;
            // The second byte is skipped whether or not it was a lowercase letter, so it is never
            // examined as a lead byte.
            ++i;
        }
    }
    return cyrillic >= latin;
}

std::vector<std::size_t> topSelection(const std::vector<Torrent>& items,
                                      const std::vector<std::size_t>& shown)
{
    std::vector<std::size_t> video;
    for (std::size_t i : shown) {
        if (vocabulary::isVideoCategory(items[i].category))
            video.push_back(i);
    }
    std::stable_sort(video.begin(), video.end(), [&items](std::size_t a, std::size_t b) {
        return items[a].seeders() > items[b].seeders();
    });

    std::vector<std::size_t> russian;
    std::vector<std::size_t> foreign;
    for (std::size_t i : video)
        (isRu(items[i].title) ? russian : foreign).push_back(i);

    std::vector<std::size_t> top;
    // Each round adds one Russian title and then one foreign title; when one list runs out, the
    // other fills the rest. For example, 3 Russian and 40 foreign give R F R F R F and then 19
    // more foreign.
    for (std::size_t j = 0; top.size() < topSelectionSize && (j < russian.size() || j < foreign.size()); ++j) {
        if (j < russian.size())
            top.push_back(russian[j]);
        if (top.size() < topSelectionSize && j < foreign.size())
            top.push_back(foreign[j]);
    }
    return top;
}

int gridColumns(double width, double height)
{
    const bool landscape = width > height;
    // Over 800 wide, portrait always gets 4 columns, and landscape gets 4 only when the smaller
    // side is at least 600: 1280x720 gives 4, while 1024x500 gives 3.
    if (width > 800) {
        if (!landscape)
            return 4;
        return std::min(width, height) >= 600 ? 4 : 3;
    }
    return landscape ? 3 : 2;
}

ContentPlan planContent(const ContentInput& input, const std::vector<Torrent>& items)
{
    ContentPlan plan;
    if (input.loading) {
        plan.kind = ContentPlan::Kind::Progress;
        return plan;
    }
    if (!input.error.empty()) {
        plan.kind = ContentPlan::Kind::Error;
        plan.message = input.error;
        return plan;
    }

    const std::vector<std::size_t> shown = filterRecords(items, input.filters, !input.lastQuery.empty());
    if (shown.empty()) {
        plan.kind = ContentPlan::Kind::Empty;
        plan.message = input.lastQuery.empty()
            ? "Ничего не найдено. Измените фильтр или запрос."
            : "По запросу «" + input.lastQuery
                + "» ничего не найдено. Попробуйте другое написание или зайдите позже.";
        return plan;
    }

    plan.kind = ContentPlan::Kind::Sections;
    // The start page is built only with no filters, no query and no category filter; in every
    // other case a single section holds all shown records.
    if (input.filters.active() && input.lastQuery.empty()) {
        plan.sections.push_back({filterSummary(input.filters), shown, false});
    } else if (!input.lastQuery.empty() && input.categoryFilter.empty()) {
        plan.sections.push_back({"Результаты поиска: " + input.lastQuery, shown, false});
    } else if (!input.categoryFilter.empty()) {
        plan.sections.push_back({input.categoryFilter, shown, false});
    } else {
        plan.sections.push_back({std::string(topSectionTitle), topSelection(items, shown), true});
        // Sections follow the fixed category order, whatever the order of the setting.
        for (const auto& category : vocabulary::categories) {
            const std::string name(category.name);
            if (std::find(input.enabledCategories.begin(), input.enabledCategories.end(), name)
                == input.enabledCategories.end())
                continue;
            ContentSection section{name, {}, true};
            // take skips records of other categories and stops adding at 25, so a section never
            // holds more than categorySectionSize records.
            auto take = [&](std::size_t i) {
                if (section.records.size() < categorySectionSize && items[i].category == name)
                    section.records.push_back(i);
            };
            // A category's own answer fills its section. The 100-record cap of the shown
            // records would otherwise cut every answer away behind a long general feed.
            auto answer = std::find_if(input.categoryAnswers.begin(), input.categoryAnswers.end(),
                                       [&name](const CategoryAnswer& a) { return a.category == name; });
            if (answer != input.categoryAnswers.end()) {
                // The bound also checks items.size(), so an answer range that reaches past the
                // loaded records is cut short instead of indexing beyond them.
                for (std::size_t i = answer->begin; i < answer->end && i < items.size(); ++i)
                    take(i);
            } else {
                for (std::size_t i : shown)
                    take(i);
            }
            plan.sections.push_back(std::move(section));
        }
    }
    return plan;
}

} // namespace velmor
