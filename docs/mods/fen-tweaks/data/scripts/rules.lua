-- At three minutes of game time the player with the most units wins; until then the game plays on.
local deciding_frame = 3 * 60 * 24

function game_start(e)
    print("Fen Tweaks: the game starts at frame", e.frame)
end

function sudden_death(e)
    if vq.frame() < deciding_frame or vq.game_get("decided") then
        return
    end
    local best, most = nil, 0
    for player = 0, 7 do
        local count = #vq.units({owner = player})
        if count > most then
            best, most = player, count
        end
    end
    if best ~= nil then
        vq.game_set("decided", true)
        print("Fen Tweaks: player", best, "wins with", most, "units")
        vq.win({best})
    end
end

function scout_lost(e)
    print("Fen Tweaks: a scout fell", e.unit)
end
