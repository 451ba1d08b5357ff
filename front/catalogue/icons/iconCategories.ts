// The named vector icons the picker offers, by category in picker order. Stored activity icons
// refer to these names ("icon:<name>"), so a name once shipped must stay drawable.

export interface IconCategory {
  readonly name: string;
  readonly icons: readonly string[];
}

export const ICON_CATEGORIES: readonly IconCategory[] = [
  {
    name: "Sports",
    icons: ["running", "biking", "swimming", "dumbbell", "football", "basketball", "skiing", "hiking", "baseball", "volleyball", "golf", "bowling", "tabletennis", "medal", "hockey", "cycling", "run", "swim", "walk", "soccer", "gym", "weightlifting", "tennis", "soccerball", "baseballmd", "footballmd", "basketballmd", "volleyballmd", "golfmd", "hockeymd", "cricket", "rugby"],
  },
  {
    name: "Work",
    icons: ["briefcase", "coding", "document", "chartline", "settings", "tools", "clipboard", "calculator", "print", "fax", "mail", "contract", "invoice", "project", "tasks", "sitemap", "chartpie", "chartbar", "chartarea", "desktop", "keyboard", "mouse", "server", "database", "codeblock", "work", "computer", "code", "business", "corporate", "domain", "meeting", "seat", "printer", "scanner", "faxmd", "docscanner", "code2", "database2", "setting", "tool", "api", "build", "desktopbi", "laptop"],
  },
  {
    name: "Health",
    icons: ["heart", "medkit", "pills", "brain", "apple", "nutrition", "heartbeat", "tooth", "syringe", "bandaid", "stethoscope", "hospital", "doctor", "wheelchair", "ambulance", "prescription", "xray", "lungs", "bone", "fitness", "favorite", "healthsafety", "medical", "localhospital", "pharmacy", "vaccine", "blood", "monitor", "psychology", "meditation", "mind", "healthnormal", "heartbottle", "medicines", "chemical", "dna", "healthbi", "heartbi", "donate", "firstaid", "clinic", "plusmedical", "capsule", "injection"],
  },
  {
    name: "Food",
    icons: ["coffee", "pizza", "burger", "icecream", "beer", "wine", "martini", "bread", "cheese", "carrot", "egg", "fish", "drumstick", "hotdog", "lemon", "pepper", "cookie", "restaurant", "cafe", "fastfood", "pizzamd", "lunch", "dinner", "bakery", "bar", "drink", "breakfast", "ramen", "icecreammd", "cake", "winebar", "beverage", "menu", "fork", "cooking", "barbecue", "chicken", "hotmeal", "fruit", "chocolate", "coffeebeans", "coffeecup", "teapot", "wineglassgi", "cupcake", "coffeebi", "cookiebi", "cakebi", "beerbi", "winebi", "drinkbi", "restaurantbi"],
  },
  {
    name: "Learning",
    icons: ["book", "graduation", "idea", "microscope", "pencil", "bookreader", "graduate", "school", "university", "atom", "flask", "chalkboard", "teacher", "bookopen", "pen", "highlighter", "marker", "schoolmd", "bulb", "science", "reading", "bookshelf", "bookcover", "spellbook", "openbook", "quill", "notebook", "pencilruler", "compass", "magnify", "abacus", "atomgi", "microscopegi", "testtubes", "chemicaltank", "bookfill", "read"],
  },
  {
    name: "Social",
    icons: ["users", "comments", "phone", "gift", "handshake", "friends", "usercircle", "usertie", "comment", "commentdots", "phonealt", "envelope", "inbox", "send", "bell", "bullhorn", "rss", "call", "email", "message", "phonebi", "phonecall", "incoming", "messagebi", "envelopebi", "mailsend", "phone2", "mail2", "message2", "notification"],
  },
  {
    name: "Travel",
    icons: ["plane", "car", "train", "map", "mountain", "bus", "truck", "taxi", "motorcycle", "bicycle", "ship", "subway", "tram", "rocket", "helicopter", "shuttle", "monster", "pickup", "carside", "directions", "flight", "mountains", "sailboat", "car2"],
  },
  {
    name: "Home",
    icons: ["home", "couch", "bed", "cleaning", "key", "dooropen", "doorclosed", "toilet", "shower", "bath", "lightbulb", "chair", "dungeon", "warehouse", "store", "building", "house", "homebi", "buildingbi", "doorbi", "keybi", "home2"],
  },
  {
    name: "Music",
    icons: ["music", "guitar", "headphones", "microphone", "broadcast", "disc", "drum", "note", "musicnote", "album", "audio", "library", "queue", "mic", "headset", "radio", "speaker", "musicbi", "headphonebi", "microphonebi", "notes", "guitargi", "drumkit", "saxophone", "trumpet", "violin", "harp", "musicspell"],
  },
  {
    name: "Entertainment",
    icons: ["film", "video", "tv", "photovideo", "play", "pause", "stop", "volumeup", "mute", "gamepad", "dice", "puzzle", "chess", "d20", "d6", "knight", "rook", "bishop", "queen", "king", "esports", "casino", "museum", "comedy", "moviemd", "movie", "game", "videobi", "gamepadgi", "dicefire", "cards", "poker", "dicerandom", "tabletop"],
  },
  {
    name: "Creative",
    icons: ["camera", "palette", "paintbrush", "theater", "image", "images", "magic", "spray", "fill", "feather", "roller", "brush", "cameramd", "cameraalt", "photocamera", "videocam", "photolibrary", "paint", "camerabi", "photoalbum", "brushbi", "palettebi", "pencilbi", "penbi", "highlight", "eraser", "artistic", "camera2"],
  },
  {
    name: "Shopping",
    icons: ["cart", "bag", "card", "money", "check", "wallet", "dollar", "coins", "receipt", "register", "holding", "shopping", "grocery", "balance", "addcart", "attachmoney", "monetization", "atm", "creditcard", "payment", "shop", "moneybi", "dollarbi", "walletbi", "cartbi", "storebi", "bagbi", "receiptbi", "giftbi"],
  },
  {
    name: "Nature",
    icons: ["dog", "cat", "paw", "leaf", "tree", "seedling", "frog", "horse", "crow", "dove", "spider", "featherna", "bug", "pets", "nature", "park", "leafbi", "spa"],
  },
  {
    name: "Weather",
    icons: ["sun", "moon", "cloud", "umbrella", "snowflake", "bolt", "rain", "cloudsun", "cloudmoon", "wind", "temphigh", "templow", "smog", "storm", "meteor", "sunbi", "moonbi", "rainbi", "snow", "windbi", "droplet"],
  },
  {
    name: "Technology",
    icons: ["robot", "microchip", "memory", "hdd", "sdcard", "usb", "plug", "battery", "batteryhalf", "batteryempty", "wifi", "bluetooth", "ethernet", "satellite", "dish", "mobile"],
  },
  {
    name: "Time",
    icons: ["clock", "calendar", "calendaralt", "calendarcheck", "calendarplus", "hourglass", "hourglasshalf", "hourglassstart", "hourglassend", "stopwatch", "history", "birthday", "cheers", "calendarbi", "event", "time", "alarm", "stopwatchbi", "timer", "calendar2"],
  },
  {
    name: "Achievement",
    icons: ["star", "trophy", "target", "fire", "gem", "crown", "award", "certificate", "starhalf", "check", "checkcircle", "checksquare", "medalbi", "trophybi", "crownbi", "rocket", "thunder", "lightbulb", "heart2", "star2", "fire2", "trophy2", "gift2", "crown2"],
  },
  {
    name: "Symbols",
    icons: ["info", "exclamation", "question", "times", "plus", "minus", "arrowup", "arrowdown", "arrowleft", "arrowright", "circle", "square", "flag", "bookmark", "tag", "tags", "marker", "pin", "thumbsup", "thumbsdown", "eye", "eyeslash", "lock", "unlock", "shield", "expand", "compress", "lockbi", "lockopen", "shieldbi", "lock2", "unlock2", "eye2", "eyeinvisible", "checkcircle2", "close", "warning", "info2", "question2", "plus2", "minus2", "flag2", "tag2"],
  },
  {
    name: "Construction",
    icons: ["repair", "handyman", "construction", "buildmd", "plumbing", "electrical", "carpenter", "roofing", "foundation", "brickwall", "screwdriver", "wrench", "nails", "axe"],
  },
  {
    name: "Files",
    icons: ["file", "folder", "save", "cloud", "upload", "download", "archive", "attach", "cloudupload", "clouddownload", "clouddone", "savemd", "foldermd", "newfolder", "movefile", "insertfile", "filetext", "folder2", "printer", "calculator"],
  },
  {
    name: "Outdoor",
    icons: ["mountainsgi", "forestcamp", "campfire", "hikinggi", "climbing", "sailboatgi", "fishing"],
  },
];

/** Drawable for icons stored before it left the picker, never offered again. */
export const HIDDEN_ICON_NAMES: readonly string[] = ["mapmarker"];

/** Every offered name once, in category order. */
export const OFFERED_ICON_NAMES: readonly string[] = [...new Set(ICON_CATEGORIES.flatMap((c) => c.icons))];

const drawable = new Set([...OFFERED_ICON_NAMES, ...HIDDEN_ICON_NAMES]);

/** Whether a name belongs to the vector set (offered or hidden). */
export function isIconName(name: string): boolean {
  return drawable.has(name);
}
