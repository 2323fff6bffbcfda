#include "render/render.h"

void viewKeyAndCamera(GameSession& session) {
    // One press of V advances the view by one step, however long it is held.
    if (actOncePerPress(kit::keyDown(kit::kKeyV), session.viewKeyLatch))
        session.viewMode = session.viewMode >= 2 ? 0 : session.viewMode + 1;

    // playerX is still 0 here in the first frame of an attempt; the camera
    // follows whatever it holds at this point of the frame.
    const double p = session.playerX;
    const double y = -session.height;
    const Vec3 target = makeVec3(p, y, 0.0);
    switch (session.viewMode) {
        case 1:   // first person, just behind the head
            kit::setCameraPositionAndTarget(makeVec3(p - 50.0, y, 0.0), target);
            break;
        case 2:   // side view
            kit::setCameraPositionAndTarget(makeVec3(p, y, -500.0), target);
            break;
        default:  // chase: fixed height, lagging behind with the speed
            kit::setCameraPositionAndTarget(
                makeVec3(p - session.speed / session.speedDivisor * 200.0, -300.0, -300.0), target);
            break;
    }
}

void drawBackdrop(const GameSession& session, const AssetSet& assets) {
    const int model = assets.backModels[session.stageIndex];
    kit::setModelPosition(model, makeVec3(-session.distance, 0.0, 2000.0));
    kit::drawModel(model);
}
