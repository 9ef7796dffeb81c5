/*
 * Supplies the built-in exercise catalogue and the text keys for equipment. The catalogue is a
 * constant table of compact rows in which the alternative names of an exercise are packed into one
 * string; get_exercises expands each row into a SeedExercise, splitting that string into a list
 * and keeping the table's order. equipment_key is independent of the table and turns an enumerator
 * into its key by position. Nothing here touches a database or keeps state that changes between
 * calls, so callers get equal results each time and decide themselves what to do with the records.
 */
#include "orlix/fitness/seed.h"

#include <algorithm>
#include <array>

namespace orlix::fitness {

// Uses the numeric value of the enumerator as an index into the key list: value 0 gives "none", 7
// gives "medicine_ball" and 19 gives "other". The returned view points at a string literal, so it
// stays valid for the whole run and the caller has nothing to free.
std::string_view equipment_key(Equipment equipment) {
  // The order must mirror the enumerators of Equipment, since position is the only link between
  // the two. Inserting an enumerator in the middle without inserting its key at the same place
  // shifts every later key by one. The size is written out: a 21st key without raising it fails to
  // compile, whereas raising it without adding a key leaves an empty view at the end.
  static constexpr std::array<std::string_view, 20> kKeys = {
      "none",  "barbell", "dumbbell", "kettlebell", "machine", "cable",        "band",
      "medicine_ball", "wall_ball", "pull_up_bar", "rings", "box", "rower", "ski_erg",
      "assault_bike",  "sled", "treadmill", "bike", "rope", "other"};
  // The index isn't range-checked, so the argument must be a real enumerator with a value from 0
  // to 19. A number cast to Equipment from elsewhere needs checking before it gets here.
  return kKeys[static_cast<std::size_t>(equipment)];
}

namespace seed {
namespace {

// One line of the table. It holds only views and enumerators, so the static table refers to string
// literals and copies no text. The initialisers in the table are positional: two neighbouring text
// fields swapped by mistake would still compile, so the field order here and the order in each row
// must be changed together.
struct Row {
  // Written by hand in each row, not computed: "orlix:" followed by the name in lower case, with
  // hyphens for spaces and apostrophes, so "World's Greatest Stretch" has
  // "orlix:world-s-greatest-stretch". Editing a name therefore leaves its id as it was. Ids aren't
  // unique in the table: orlix:ski-erg occurs as a Hyrox station and as a ski erg exercise, and
  // the four running distances occur under both Running and Cardio.
  std::string_view id;
  std::string_view name;
  // One category per row. An exercise that belongs to two is listed twice, as 5K Run is, and each
  // copy has its own alias list.
  ExerciseCategory category;
  // A single kind per row, with None for exercises that need no equipment. A workout combining
  // several names just one or uses Other: Murph has PullUpBar, Fight Gone Bad has Other.
  Equipment equipment;
  // English and French terms mixed, with no language marker. An alias may repeat the exercise's
  // own name, as "dips" does apart from case, and may occur on several rows: "wb" belongs to both
  // Wall Ball and Wall Balls, and "butterfly" is an alias of a pull-up as well as the name of a
  // swimming stroke. Matching by alias can thus give more than one exercise. The bar can't be part
  // of an alias, because there is no escape for it.
  std::string_view aliases;  // separated by "|"
};

}  // namespace

// Returns a newly built list on each call, while the table behind it is set up once, on the first
// call. Records come out in table order, so the positions in the block comment below, counted from
// 1, are one higher than the indexes in the result: Deadlift is number 10 and sits at index 9. A
// row added in the middle moves the positions of all blocks after it, and that comment has to move
// with them.
std::vector<SeedExercise> get_exercises() {
  using C = ExerciseCategory;
  using Q = Equipment;
  // Blocks: chest 1-9, back 10-18, shoulders 19-25, arms 26-33, legs 34-42, glutes 43-45, olympic lifts 46-56,
  // CrossFit movements 57-69, Hyrox stations 70-77, running 78-84, cycling 85-87, rowing machine 88, ski erg 89,
  // other cardio machines 90-92, swimming strokes 93-98, gymnastics 99-107, core 108-118, plyometrics 119-124,
  // mobility and stretching 125-131, CrossFit benchmark workouts 132-139, Hyrox races 140-142 and the running
  // distances again as cardio 143-146.
  static const Row kRows[] = {
      {"orlix:bench-press", "Bench Press", C::Chest, Q::Barbell,
       "flat bench|barbell bench|bb bench|bench|développé couché|dev couché|couché barre"},
      {"orlix:incline-bench-press", "Incline Bench Press", C::Chest, Q::Barbell,
       "incline bench|incline press|développé incliné"},
      {"orlix:decline-bench-press", "Decline Bench Press", C::Chest, Q::Barbell,
       "decline bench|decline press|développé décliné"},
      {"orlix:dumbbell-bench-press", "Dumbbell Bench Press", C::Chest, Q::Dumbbell,
       "db bench|dumbbell press|développé couché haltères|couché haltères"},
      {"orlix:dumbbell-fly", "Dumbbell Fly", C::Chest, Q::Dumbbell, "db fly|dumbbell flyes|écarté couché"},
      {"orlix:cable-fly", "Cable Fly", C::Chest, Q::Cable, "cable crossover|cable flyes|écarté poulie"},
      {"orlix:push-up", "Push Up", C::Chest, Q::None, "pushup|push-up|pompes"},
      {"orlix:chest-press-machine", "Chest Press Machine", C::Chest, Q::Machine,
       "chest press|machine press|presse pectoraux"},
      {"orlix:dips", "Dips", C::Chest, Q::None, "dips|chest dips|dips pectoraux"},
      {"orlix:deadlift", "Deadlift", C::Back, Q::Barbell,
       "conventional deadlift|bb deadlift|soulevé de terre|SDT|deadlift conventionnel"},
      {"orlix:sumo-deadlift", "Sumo Deadlift", C::Back, Q::Barbell, "sumo dl|soulevé de terre sumo"},
      {"orlix:romanian-deadlift", "Romanian Deadlift", C::Back, Q::Barbell,
       "rdl|stiff leg deadlift|soulevé de terre roumain"},
      {"orlix:barbell-row", "Barbell Row", C::Back, Q::Barbell, "bent over row|bb row|rowing barre"},
      {"orlix:dumbbell-row", "Dumbbell Row", C::Back, Q::Dumbbell, "db row|one arm row|rowing haltère"},
      {"orlix:lat-pulldown", "Lat Pulldown", C::Back, Q::Cable, "lat pull down|pulldown|tirage vertical"},
      {"orlix:seated-cable-row", "Seated Cable Row", C::Back, Q::Cable, "cable row|seated row|tirage horizontal"},
      {"orlix:t-bar-row", "T-Bar Row", C::Back, Q::Barbell, "t bar row|rowing t-bar"},
      {"orlix:face-pull", "Face Pull", C::Back, Q::Cable, "face pulls|tirage visage"},
      {"orlix:overhead-press", "Overhead Press", C::Shoulders, Q::Barbell,
       "ohp|military press|strict press|shoulder press|développé militaire|développé épaules|développé debout"},
      {"orlix:dumbbell-shoulder-press", "Dumbbell Shoulder Press", C::Shoulders, Q::Dumbbell,
       "db shoulder press|seated dumbbell press|développé haltères assis"},
      {"orlix:lateral-raise", "Lateral Raise", C::Shoulders, Q::Dumbbell,
       "lateral raises|side raise|élévations latérales"},
      {"orlix:front-raise", "Front Raise", C::Shoulders, Q::Dumbbell, "front raises|élévations frontales"},
      {"orlix:rear-delt-fly", "Rear Delt Fly", C::Shoulders, Q::Dumbbell, "reverse fly|oiseau|élévations arrière"},
      {"orlix:shrugs", "Shrugs", C::Shoulders, Q::Dumbbell, "shrug|shrugs|haussements d'épaules"},
      {"orlix:upright-row", "Upright Row", C::Shoulders, Q::Barbell, "upright rows|tirage menton"},
      {"orlix:bicep-curl", "Bicep Curl", C::Arms, Q::Dumbbell,
       "curls|db curl|dumbbell curl|curl biceps|flexion biceps|curl haltères"},
      {"orlix:barbell-curl", "Barbell Curl", C::Arms, Q::Barbell, "bb curl|straight bar curl|curl barre"},
      {"orlix:hammer-curl", "Hammer Curl", C::Arms, Q::Dumbbell, "hammer curls|curl marteau"},
      {"orlix:preacher-curl", "Preacher Curl", C::Arms, Q::Barbell, "scott curl|curl pupitre"},
      {"orlix:tricep-pushdown", "Tricep Pushdown", C::Arms, Q::Cable,
       "triceps pushdown|rope pushdown|extension triceps poulie"},
      {"orlix:skull-crusher", "Skull Crusher", C::Arms, Q::Barbell,
       "skull crushers|lying triceps extension|barre au front"},
      {"orlix:close-grip-bench-press", "Close Grip Bench Press", C::Arms, Q::Barbell,
       "close grip bench|développé couché prise serrée"},
      {"orlix:tricep-dip", "Tricep Dip", C::Arms, Q::None, "bench dips|dips triceps"},
      {"orlix:squat", "Squat", C::Legs, Q::Barbell,
       "back squat|barbell squat|bb squat|squat barre|squat arrière|flexion cuisses"},
      {"orlix:front-squat", "Front Squat", C::Legs, Q::Barbell, "front squats|squat avant|squat devant"},
      {"orlix:goblet-squat", "Goblet Squat", C::Legs, Q::Kettlebell, "goblet squats|squat gobelet"},
      {"orlix:leg-press", "Leg Press", C::Legs, Q::Machine, "leg press machine|presse à cuisses|presse jambes"},
      {"orlix:leg-extension", "Leg Extension", C::Legs, Q::Machine, "leg extensions|quad extension|extension jambes"},
      {"orlix:leg-curl", "Leg Curl", C::Legs, Q::Machine, "hamstring curl|lying leg curl|curl ischios"},
      {"orlix:lunge", "Lunge", C::Legs, Q::Dumbbell, "lunges|walking lunges|fentes"},
      {"orlix:bulgarian-split-squat", "Bulgarian Split Squat", C::Legs, Q::Dumbbell, "split squat|bss|fente bulgare"},
      {"orlix:calf-raise", "Calf Raise", C::Legs, Q::Machine, "calf raises|standing calf raise|mollets"},
      {"orlix:hip-thrust", "Hip Thrust", C::Glutes, Q::Barbell, "hip thrusts|glute bridge|pont fessier"},
      {"orlix:cable-kickback", "Cable Kickback", C::Glutes, Q::Cable, "glute kickback|kickbacks|kickback fessier"},
      {"orlix:good-morning", "Good Morning", C::Glutes, Q::Barbell, "good mornings|flexion buste barre"},
      {"orlix:snatch", "Snatch", C::Olympic, Q::Barbell, "full snatch|squat snatch|arraché"},
      {"orlix:power-snatch", "Power Snatch", C::Olympic, Q::Barbell, "power snatches|arraché en puissance"},
      {"orlix:clean", "Clean", C::Olympic, Q::Barbell, "squat clean|full clean"},
      {"orlix:power-clean", "Power Clean", C::Olympic, Q::Barbell, "power cleans|épaulé en puissance"},
      {"orlix:clean-and-jerk", "Clean and Jerk", C::Olympic, Q::Barbell, "clean & jerk|c&j|épaulé-jeté"},
      {"orlix:push-jerk", "Push Jerk", C::Olympic, Q::Barbell, "jerk|jeté poussé"},
      {"orlix:split-jerk", "Split Jerk", C::Olympic, Q::Barbell, "split jerks|jeté fendu"},
      {"orlix:hang-clean", "Hang Clean", C::Olympic, Q::Barbell, "hang power clean|épaulé suspendu"},
      {"orlix:hang-snatch", "Hang Snatch", C::Olympic, Q::Barbell, "hang power snatch|arraché suspendu"},
      {"orlix:snatch-pull", "Snatch Pull", C::Olympic, Q::Barbell, "snatch high pull|tirage arraché"},
      {"orlix:clean-pull", "Clean Pull", C::Olympic, Q::Barbell, "clean high pull|tirage épaulé"},
      {"orlix:wall-ball", "Wall Ball", C::Crossfit, Q::WallBall, "wall balls|wb"},
      {"orlix:thrusters", "Thrusters", C::Crossfit, Q::Barbell, "thruster|barbell thruster"},
      {"orlix:kettlebell-swing", "Kettlebell Swing", C::Crossfit, Q::Kettlebell,
       "kb swing|kettlebell swings|russian swing"},
      {"orlix:double-unders", "Double Unders", C::Crossfit, Q::Rope, "double under|du|dubs"},
      {"orlix:toes-to-bar", "Toes to Bar", C::Crossfit, Q::PullUpBar, "t2b|ttb|toes-to-bar"},
      {"orlix:knees-to-elbow", "Knees to Elbow", C::Crossfit, Q::PullUpBar, "k2e|knees to elbows|genoux aux coudes"},
      {"orlix:handstand-push-up", "Handstand Push Up", C::Crossfit, Q::None,
       "hspu|handstand pushup|pompes en équilibre"},
      {"orlix:handstand-walk", "Handstand Walk", C::Crossfit, Q::None, "handstand walking|marche sur les mains"},
      {"orlix:rope-climb", "Rope Climb", C::Crossfit, Q::Rope, "rope climbs|montée de corde|grimper de corde"},
      {"orlix:sumo-deadlift-high-pull", "Sumo Deadlift High Pull", C::Crossfit, Q::Barbell, "sdhp|sumo high pull"},
      {"orlix:ghd-sit-up", "GHD Sit Up", C::Crossfit, Q::Other, "ghd situp|ghd sit-up"},
      {"orlix:devil-press", "Devil Press", C::Crossfit, Q::Dumbbell, "devils press|devil's press"},
      {"orlix:man-maker", "Man Maker", C::Crossfit, Q::Dumbbell, "man makers|manmaker"},
      {"orlix:ski-erg", "Ski Erg", C::Hyrox, Q::SkiErg, "ski|skierg|ski machine"},
      {"orlix:sled-push", "Sled Push", C::Hyrox, Q::Sled, "sled pushes|poussée de traîneau|pousse traîneau"},
      {"orlix:sled-pull", "Sled Pull", C::Hyrox, Q::Sled, "sled drag|tirage traîneau"},
      {"orlix:burpee-broad-jump", "Burpee Broad Jump", C::Hyrox, Q::None,
       "bbj|burpee broad jumps|burpee saut en longueur"},
      {"orlix:rowing", "Rowing", C::Hyrox, Q::Rower, "row|erg|concept 2"},
      {"orlix:farmers-carry", "Farmers Carry", C::Hyrox, Q::Kettlebell, "farmer carry|farmers walk|marche du fermier"},
      {"orlix:sandbag-lunges", "Sandbag Lunges", C::Hyrox, Q::Other, "sandbag lunge|fentes sandbag"},
      {"orlix:wall-balls", "Wall Balls", C::Hyrox, Q::WallBall, "wall ball|wb"},
      {"orlix:running", "Running", C::Running, Q::None, "run|jog|jogging|course|course à pied|footing"},
      {"orlix:treadmill", "Treadmill", C::Running, Q::Treadmill, "treadmill run|tapis de course"},
      {"orlix:sprints", "Sprints", C::Running, Q::None, "sprint|fractionné"},
      {"orlix:5k-run", "5K Run", C::Running, Q::None, "5k|five k"},
      {"orlix:10k-run", "10K Run", C::Running, Q::None, "10k|ten k"},
      {"orlix:half-marathon", "Half Marathon", C::Running, Q::None, "half|21k"},
      {"orlix:marathon", "Marathon", C::Running, Q::None, "42k|full marathon"},
      {"orlix:cycling", "Cycling", C::Cycling, Q::Bike, "bike|biking|cycling outdoor|vélo|cyclisme|sortie vélo"},
      {"orlix:indoor-cycling", "Indoor Cycling", C::Cycling, Q::Bike, "spin class|spinning|vélo d'appartement"},
      {"orlix:assault-bike", "Assault Bike", C::Cycling, Q::AssaultBike, "air bike|airbike|echo bike"},
      {"orlix:rowing-machine", "Rowing Machine", C::Rowing, Q::Rower, "row|rower|erg|concept 2"},
      {"orlix:ski-erg", "Ski Erg", C::SkiErg, Q::SkiErg, "ski|ski machine"},
      {"orlix:stair-climber", "Stair Climber", C::Cardio, Q::Machine, "stairmaster|stair master|stepper"},
      {"orlix:elliptical", "Elliptical", C::Cardio, Q::Machine, "elliptical trainer|cross trainer|vélo elliptique"},
      {"orlix:jump-rope", "Jump Rope", C::Cardio, Q::Rope, "skipping rope|single unders|corde à sauter"},
      {"orlix:freestyle", "Freestyle", C::Swimming, Q::None, "front crawl|free|crawl|nage libre"},
      {"orlix:backstroke", "Backstroke", C::Swimming, Q::None, "back|back stroke|dos crawlé|dos"},
      {"orlix:breaststroke", "Breaststroke", C::Swimming, Q::None, "breast stroke|brasse"},
      {"orlix:butterfly", "Butterfly", C::Swimming, Q::None, "fly|butter"},
      {"orlix:individual-medley", "Individual Medley", C::Swimming, Q::None, "im|medley"},
      {"orlix:open-water-swim", "Open Water Swim", C::Swimming, Q::None, "open water|eau libre"},
      {"orlix:pull-up", "Pull Up", C::Gymnastics, Q::PullUpBar,
       "pullup|pull-up|strict pull up|tractions|traction|traction stricte|tractions strictes|traction pronation"},
      {"orlix:kipping-pull-up", "Kipping Pull Up", C::Gymnastics, Q::PullUpBar, "kipping pullup|kipping"},
      {"orlix:butterfly-pull-up", "Butterfly Pull Up", C::Gymnastics, Q::PullUpBar, "butterfly|butterflies"},
      {"orlix:muscle-up", "Muscle Up", C::Gymnastics, Q::Rings, "muscle-up|bar muscle up"},
      {"orlix:ring-muscle-up", "Ring Muscle Up", C::Gymnastics, Q::Rings, "ring mu|muscle up anneaux"},
      {"orlix:ring-dip", "Ring Dip", C::Gymnastics, Q::Rings, "ring dips|dips anneaux"},
      {"orlix:ring-row", "Ring Row", C::Gymnastics, Q::Rings, "ring rows|rowing anneaux"},
      {"orlix:chin-up", "Chin Up", C::Gymnastics, Q::PullUpBar, "chinup|chin-up|tractions supination"},
      {"orlix:l-sit", "L-Sit", C::Gymnastics, Q::None, "l sit|l-sit hold"},
      {"orlix:plank", "Plank", C::Core, Q::None, "front plank|forearm plank|gainage|planche|gainage ventral"},
      {"orlix:side-plank", "Side Plank", C::Core, Q::None, "side planks|gainage latéral|planche latérale"},
      {"orlix:sit-up", "Sit Up", C::Core, Q::None, "situp|sit-up|relevé de buste"},
      {"orlix:crunch", "Crunch", C::Core, Q::None, "crunches|crunch abdos"},
      {"orlix:russian-twist", "Russian Twist", C::Core, Q::MedicineBall, "russian twists|rotation russe"},
      {"orlix:leg-raise", "Leg Raise", C::Core, Q::None, "leg raises|hanging leg raise|relevé de jambes"},
      {"orlix:dead-bug", "Dead Bug", C::Core, Q::None, "dead bugs|deadbug"},
      {"orlix:bird-dog", "Bird Dog", C::Core, Q::None, "bird dogs|superman alterné"},
      {"orlix:ab-wheel-rollout", "Ab Wheel Rollout", C::Core, Q::Other, "ab wheel|ab roller|roue abdominale"},
      {"orlix:cable-crunch", "Cable Crunch", C::Core, Q::Cable, "kneeling cable crunch|crunch poulie"},
      {"orlix:pallof-press", "Pallof Press", C::Core, Q::Cable, "pallof|anti-rotation press"},
      {"orlix:box-jump", "Box Jump", C::Plyometric, Q::Box, "box jumps|saut sur box"},
      {"orlix:box-step-up", "Box Step Up", C::Plyometric, Q::Box, "step up|step-up|montée sur box"},
      {"orlix:burpee", "Burpee", C::Plyometric, Q::None, "burpees|burpee classique"},
      {"orlix:jump-squat", "Jump Squat", C::Plyometric, Q::None, "jump squats|squat sauté"},
      {"orlix:broad-jump", "Broad Jump", C::Plyometric, Q::None, "standing long jump|saut en longueur"},
      {"orlix:tuck-jump", "Tuck Jump", C::Plyometric, Q::None, "tuck jumps|saut groupé"},
      {"orlix:foam-rolling", "Foam Rolling", C::Mobility, Q::Other, "foam roller|foam roll|rouleau de massage"},
      {"orlix:hip-flexor-stretch", "Hip Flexor Stretch", C::Stretching, Q::None, "hip stretch|couch stretch"},
      {"orlix:pigeon-pose", "Pigeon Pose", C::Stretching, Q::None, "pigeon stretch"},
      {"orlix:cat-cow", "Cat Cow", C::Mobility, Q::None, "cat-cow|chat vache"},
      {"orlix:world-s-greatest-stretch", "World's Greatest Stretch", C::Mobility, Q::None, "wgs|spiderman stretch"},
      {"orlix:shoulder-dislocates", "Shoulder Dislocates", C::Mobility, Q::Band, "pass through|dislocations épaules"},
      {"orlix:deep-squat-hold", "Deep Squat Hold", C::Mobility, Q::None, "deep squat|squat profond"},
      {"orlix:fran", "Fran", C::Crossfit, Q::Barbell, "fran wod"},
      {"orlix:grace", "Grace", C::Crossfit, Q::Barbell, "grace wod"},
      {"orlix:helen", "Helen", C::Crossfit, Q::Kettlebell, "helen wod"},
      {"orlix:cindy", "Cindy", C::Crossfit, Q::PullUpBar, "cindy wod"},
      {"orlix:diane", "Diane", C::Crossfit, Q::Barbell, "diane wod"},
      {"orlix:murph", "Murph", C::Crossfit, Q::PullUpBar, "murph wod|murph challenge"},
      {"orlix:dt", "DT", C::Crossfit, Q::Barbell, "dt wod"},
      {"orlix:fight-gone-bad", "Fight Gone Bad", C::Crossfit, Q::Other, "fgb|fight gone bad wod"},
      {"orlix:hyrox-race", "Hyrox Race", C::Hyrox, Q::Other, "hyrox|hyrox open"},
      {"orlix:hyrox-pro", "Hyrox Pro", C::Hyrox, Q::Other, "hyrox pro division|hyrox heavy"},
      {"orlix:hyrox-doubles", "Hyrox Doubles", C::Hyrox, Q::Other, "hyrox double|hyrox duo"},
      {"orlix:5k-run", "5K Run", C::Cardio, Q::None, "5 km|5 kilomètres|5k"},
      {"orlix:10k-run", "10K Run", C::Cardio, Q::None, "10 km|10 kilomètres|10k"},
      {"orlix:half-marathon", "Half Marathon", C::Cardio, Q::None, "semi-marathon|21.1 km"},
      {"orlix:marathon", "Marathon", C::Cardio, Q::None, "42.2 km"},
  };
  std::vector<SeedExercise> out;
  // The final size is known from the table, 146 rows, so one allocation holds all records and none
  // is moved while the list grows.
  out.reserve(std::size(kRows));
  for (const Row& row : kRows) {
    // The record is created in place and filled through this reference. The reference is only good
    // as long as nothing else is appended to `out`, which holds because the next append happens in
    // the next round, with a new reference.
    SeedExercise& e = out.emplace_back();
    e.id = row.id;
    e.name = row.name;
    // Walks the alias string from bar to bar, with `from` at the start of the next alias. An empty
    // string never enters the loop and leaves the list empty. A bar at the very end adds nothing,
    // since `from` then equals the size, but two bars in a row would add an empty alias between
    // them. Spaces around a bar aren't trimmed, so the rows write none.
    for (std::size_t from = 0; from < row.aliases.size();) {
      // find returns npos when no bar is left; clamping it to the size makes the end of the string
      // act as the last separator. For "ski|ski machine", 15 characters long, the first round
      // finds 3 and the second is clamped to 15.
      const std::size_t bar = std::min(row.aliases.find('|', from), row.aliases.size());
      // The second argument of substr is a length, not an end position, hence the subtraction. In
      // the same example the rounds take 3 - 0 = 3 characters, "ski", and 15 - 4 = 11 characters,
      // "ski machine".
      e.aliases.emplace_back(row.aliases.substr(from, bar - from));
      // Steps over the bar. After the last alias this gives size + 1, here 16, which ends the
      // loop; with an unclamped npos the addition would wrap round to 0 and the loop would start
      // again from the first alias.
      from = bar + 1;
    }
    // Category and equipment pass through as enumerators; the text form of the equipment is left
    // to equipment_key. Any member of SeedExercise not assigned in this loop keeps its default, so
    // a new column in the table needs an assignment here as well.
    e.category = row.category;
    e.equipment = row.equipment;
  }
  return out;
}

}  // namespace seed
}  // namespace orlix::fitness
