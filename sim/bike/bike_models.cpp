// The bike model table: 22 rows compiled into the program, in lookup order.
// Generated once from the model sheet; edit by hand with care (tests rebuild
// the torque tables from their rules).
#include "sim/bike/bike.h"
#include "sim/bike/bike_local.h"

const float bike_skeleton_rest[9][3] = {
  {-1.456f, 0.875f, 0.01f}, {1.456f, 0.875f, 0.01f},     // elbows
  {-0.556f, 0.875f, 0.01f}, {0.556f, 0.875f, 0.01f},     // shoulders
  {-0.269f, -2.208f, 0.01f}, {0.269f, -2.208f, 0.01f},   // knees
  {-0.269f, -0.88f, 0.01f}, {0.269f, -0.88f, 0.01f},     // hips
  {0.0f, -0.88f, 0.01f},                                  // pelvis
};

const BikeModel bike_models[BIKE_MODEL_COUNT] = {
  { // 0
    "crf250(2009)", "250f",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 4.24f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.703125f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.504375f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.16667f, 13.0f, 51.0f,  // primary, sprockets
    {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.4f, 7.9f, 9.4f, 10.8f, 12.3f, 13.8f, 15.3f, 16.3f, 17.76f, 19.1f, 19.9f, 20.27f, 20.39f, 20.23f, 19.99f, 19.21f, 18.69f, 18.23f, 17.21f, 16.61f,
     15.92f, 15.21f, 13.97f, 0.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    8000.0f, 12500.0f, 13250.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@crf250_frame.kq", "@generic_frame.shp", "@crf250.png",
     "@crf250_fork_upper.kq", "@generic_fork_upper.shp", "@crf250_fork_lower.kq", "@generic_fork_lower.shp",
     "@crf250_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@crf250_side_plates.kq", "@crf250_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 1
    "kx250f(2009)", "250f",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 4.24f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.703125f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.504375f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.35f, 13.0f, 48.0f,  // primary, sprockets
    {2.14286f, 1.78571f, 1.44444f, 1.2f, 1.05263f, -1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.5f, 8.1f, 9.7f, 11.3f, 12.9f, 14.54f, 13.72f, 16.03f, 17.62f, 18.9f, 19.62f, 19.79f, 19.55f, 19.28f, 18.89f, 18.52f, 18.04f, 17.24f, 16.68f, 16.16f,
     15.49f, 14.61f, 13.58f, 0.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    8000.0f, 12500.0f, 13250.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@kx250f_frame.kq", "@generic_frame.shp", "@kx250f.png",
     "@kx250f_fork_upper.kq", "@generic_fork_upper.shp", "@kx250f_fork_lower.kq", "@generic_fork_lower.shp",
     "@kx250f_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@kx250f_side_plates.kq", "@kx250f_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 2
    "rmz250(2009)", "250f",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 4.24f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.703125f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.504375f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.21053f, 13.0f, 48.0f,  // primary, sprockets
    {2.15385f, 1.76471f, 1.47059f, 1.2381f, 1.09091f, -1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.4f, 7.9f, 9.3f, 10.8f, 12.2f, 13.75f, 13.68f, 16.18f, 17.42f, 18.45f, 19.49f, 20.15f, 20.24f, 19.8f, 19.18f, 18.55f, 17.97f, 17.42f, 16.85f, 15.97f,
     15.27f, 14.45f, 13.23f, 0.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    8000.0f, 12500.0f, 13250.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@rmz250_frame.kq", "@generic_frame.shp", "@rmz250.png",
     "@rmz250_fork_upper.kq", "@generic_fork_upper.shp", "@rmz250_fork_lower.kq", "@generic_fork_lower.shp",
     "@rmz250_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@rmz250_side_plates.kq", "@rmz250_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 3
    "yz250f(2009)", "250f",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 4.24f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.703125f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.504375f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.35294f, 13.0f, 48.0f,  // primary, sprockets
    {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.4f, 7.9f, 9.4f, 10.8f, 12.3f, 13.83f, 15.13f, 16.52f, 18.15f, 19.3f, 19.83f, 20.0f, 20.07f, 19.92f, 19.61f, 19.2f, 18.72f, 18.06f, 17.17f, 16.99f,
     16.31f, 15.48f, 14.44f, 0.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    8000.0f, 12500.0f, 13250.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@yz250f_frame.kq", "@generic_frame.shp", "@yz250f.png",
     "@yz250f_fork_upper.kq", "@generic_fork_upper.shp", "@yz250f_fork_lower.kq", "@generic_fork_lower.shp",
     "@yz250f_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@yz250f_side_plates.kq", "@yz250f_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 4
    "crf250(2008)", "250f",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 4.24f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.703125f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.504375f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.16667f, 13.0f, 51.0f,  // primary, sprockets
    {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.2f, 7.5f, 8.7f, 10.0f, 11.2f, 12.5f, 14.3f, 14.2f, 15.2f, 16.4f, 17.9f, 18.5f, 18.8f, 19.0f, 19.1f, 18.3f, 17.9f, 17.4f, 16.7f, 15.6f,
     14.8f, 13.9f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    8000.0f, 12500.0f, 13250.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@crf250_frame.kq", "@generic_frame.shp", "@crf250.png",
     "@crf250_fork_upper.kq", "@generic_fork_upper.shp", "@crf250_fork_lower.kq", "@generic_fork_lower.shp",
     "@crf250_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@crf250_side_plates.kq", "@crf250_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 5
    "kx250f(2008)", "250f",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 4.24f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.703125f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.504375f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.35f, 13.0f, 48.0f,  // primary, sprockets
    {2.14286f, 1.78571f, 1.44444f, 1.2f, 1.05263f, -1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.3f, 7.7f, 9.1f, 10.4f, 11.8f, 13.2f, 13.8f, 14.8f, 16.1f, 17.4f, 18.5f, 18.8f, 19.0f, 18.8f, 18.7f, 18.3f, 17.9f, 17.0f, 16.3f, 15.1f,
     14.3f, 13.2f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    8000.0f, 12500.0f, 13250.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@kx250f_frame.kq", "@generic_frame.shp", "@kx250f.png",
     "@kx250f_fork_upper.kq", "@generic_fork_upper.shp", "@kx250f_fork_lower.kq", "@generic_fork_lower.shp",
     "@kx250f_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@kx250f_side_plates.kq", "@kx250f_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 6
    "rmz250(2008)", "250f",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 4.24f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.703125f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.504375f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.21053f, 13.0f, 48.0f,  // primary, sprockets
    {2.15385f, 1.76471f, 1.47059f, 1.2381f, 1.09091f, -1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.3f, 7.7f, 9.0f, 10.4f, 11.7f, 13.1f, 14.8f, 15.2f, 16.3f, 17.2f, 18.4f, 19.0f, 19.3f, 18.9f, 18.4f, 17.9f, 17.4f, 16.6f, 16.2f, 15.5f,
     14.7f, 14.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    8000.0f, 12500.0f, 13250.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@rmz250_frame.kq", "@generic_frame.shp", "@rmz250.png",
     "@rmz250_fork_upper.kq", "@generic_fork_upper.shp", "@rmz250_fork_lower.kq", "@generic_fork_lower.shp",
     "@rmz250_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@rmz250_side_plates.kq", "@rmz250_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 7
    "yz250f(2008)", "250f",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 4.24f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.703125f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.504375f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.35294f, 13.0f, 48.0f,  // primary, sprockets
    {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.1f, 7.3f, 8.5f, 9.6f, 10.8f, 12.0f, 12.7f, 13.7f, 15.4f, 17.5f, 18.6f, 18.9f, 19.0f, 18.9f, 18.3f, 18.1f, 17.7f, 16.8f, 15.8f, 14.9f,
     14.0f, 13.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    8000.0f, 12500.0f, 13250.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@yz250f_frame.kq", "@generic_frame.shp", "@yz250f.png",
     "@yz250f_fork_upper.kq", "@generic_fork_upper.shp", "@yz250f_fork_lower.kq", "@generic_fork_lower.shp",
     "@yz250f_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@yz250f_side_plates.kq", "@yz250f_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 8
    "cr125", "125",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 3.65375f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.739688f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.541875f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.15f, 13.0f, 52.0f,  // primary, sprockets
    {2.35714f, 1.86667f, 1.57895f, 1.29412f, 1.13333f, -1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.2f, -1.4f, -1.6f, -1.8f, -2.0f, -2.25f, -2.5f, -2.75f, -3.0f, -3.33f, -3.67f, -4.0f, -5.0f, -6.0f, -7.0f, -8.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.7f, 6.4f, 7.2f, 7.9f, 8.6f, 9.4538f, 10.2177f, 10.3292f, 10.6658f, 11.4046f, 12.465f, 13.2616f, 14.1498f, 14.7643f, 15.8116f, 15.9664f, 15.9064f, 15.7563f, 15.117f, 12.7364f,
     2.10085f, 0.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    9400.0f, 12000.0f, 12750.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@cr125_frame.kq", "@generic_frame.shp", "@cr125.png",
     "@cr125_fork_upper.kq", "@generic_fork_upper.shp", "@cr125_fork_lower.kq", "@generic_fork_lower.shp",
     "@cr125_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@cr125_side_plates.kq", "@cr125_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 9
    "kx125", "125",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 3.65375f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.739688f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.541875f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.2f, 13.0f, 51.0f,  // primary, sprockets
    {2.38462f, 1.85714f, 1.52941f, 1.29412f, 1.125f, 1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.2f, -1.4f, -1.6f, -1.8f, -2.0f, -2.25f, -2.5f, -2.75f, -3.0f, -3.33f, -3.67f, -4.0f, -5.0f, -6.0f, -7.0f, -8.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.8f, 6.7f, 7.6f, 8.4f, 9.3f, 10.1891f, 10.0268f, 10.1541f, 11.3122f, 12.0048f, 12.325f, 13.0646f, 14.6441f, 15.8731f, 16.8068f, 16.5967f, 16.4566f, 16.1861f, 14.2492f, 10.2416f,
     5.50421f, 0.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    9400.0f, 12000.0f, 12750.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@kx125_frame.kq", "@generic_frame.shp", "@kx125.png",
     "@kx125_fork_upper.kq", "@generic_fork_upper.shp", "@kx125_fork_lower.kq", "@generic_fork_lower.shp",
     "@kx125_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@kx125_side_plates.kq", "@kx125_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 10
    "rm125", "125",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 3.65375f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.739688f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.541875f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.36842f, 12.0f, 50.0f,  // primary, sprockets
    {2.07143f, 1.6875f, 1.44444f, 1.2f, 1.05263f, 0.95f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.2f, -1.4f, -1.6f, -1.8f, -2.0f, -2.25f, -2.5f, -2.75f, -3.0f, -3.33f, -3.67f, -4.0f, -5.0f, -6.0f, -7.0f, -8.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.6f, 6.3f, 7.0f, 7.6f, 8.3f, 9.03364f, 10.1223f, 9.80394f, 9.69621f, 11.2545f, 11.9048f, 12.1455f, 13.2848f, 14.5308f, 15.2035f, 16.229f, 16.5066f, 16.4725f, 16.4414f, 15.3187f,
     12.6051f, 10.5042f, 4.2795f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    9400.0f, 12000.0f, 13750.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@rm125_frame.kq", "@generic_frame.shp", "@rm125.png",
     "@rm125_fork_upper.kq", "@generic_fork_upper.shp", "@rm125_fork_lower.kq", "@generic_fork_lower.shp",
     "@rm125_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@rm125_side_plates.kq", "@rm125_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 11
    "yz125", "125",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 3.65375f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.739688f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.541875f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.36842f, 13.0f, 48.0f,  // primary, sprockets
    {2.38462f, 1.93333f, 1.58824f, 1.35294f, 1.2f, 1.09524f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.2f, -1.4f, -1.6f, -1.8f, -2.0f, -2.25f, -2.5f, -2.75f, -3.0f, -3.33f, -3.67f, -4.0f, -5.0f, -6.0f, -7.0f, -8.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.0f, 7.1f, 8.2f, 9.3f, 10.4f, 11.5546f, 10.7907f, 10.5042f, 12.1203f, 13.1303f, 13.6555f, 13.7868f, 14.2734f, 14.881f, 15.3693f, 15.8614f, 15.7063f, 15.6608f, 15.1626f, 13.6555f,
     5.04203f, 0.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    9400.0f, 12000.0f, 12750.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@yz125_frame.kq", "@generic_frame.shp", "@yz125.png",
     "@yz125_fork_upper.kq", "@generic_fork_upper.shp", "@yz125_fork_lower.kq", "@generic_fork_lower.shp",
     "@yz125_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@yz125_side_plates.kq", "@yz125_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 12
    "125sx", "125",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 3.65375f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.739688f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.541875f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.04348f, 13.0f, 50.0f,  // primary, sprockets
    {2.46154f, 2.0f, 1.64706f, 1.4f, 1.21053f, 1.09091f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.2f, -1.4f, -1.6f, -1.8f, -2.0f, -2.25f, -2.5f, -2.75f, -3.0f, -3.33f, -3.67f, -4.0f, -5.0f, -6.0f, -7.0f, -8.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.3f, 5.7f, 6.1f, 6.5f, 6.9f, 7.3f, 7.7f, 8.14077f, 10.585f, 11.6297f, 13.0953f, 14.1151f, 15.0149f, 15.4646f, 16.3092f, 17.0168f, 17.407f, 16.8545f, 15.6193f, 13.2616f,
     10.5042f, 0.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    9400.0f, 12000.0f, 12750.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@125sx_frame.kq", "@generic_frame.shp", "@125sx.png",
     "@125sx_fork_upper.kq", "@generic_fork_upper.shp", "@125sx_fork_lower.kq", "@generic_fork_lower.shp",
     "@125sx_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@125sx_side_plates.kq", "@125sx_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 13
    "crf250(2007)", "250f",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 4.24f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.703125f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.504375f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.16667f, 13.0f, 51.0f,  // primary, sprockets
    {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.3f, 7.7f, 9.1f, 10.5f, 11.8f, 13.2f, 14.6f, 16.0f, 16.8f, 17.6f, 18.6f, 19.0f, 19.0f, 19.0f, 18.5f, 18.0f, 17.5f, 16.9f, 16.1f, 15.4f,
     14.7f, 13.6f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    8000.0f, 12500.0f, 13250.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@crf250_frame.kq", "@generic_frame.shp", "@crf250.png",
     "@crf250_fork_upper.kq", "@generic_fork_upper.shp", "@crf250_fork_lower.kq", "@generic_fork_lower.shp",
     "@crf250_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@crf250_side_plates.kq", "@crf250_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 14
    "kx250f(2007)", "250f",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 4.24f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.703125f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.504375f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.35f, 13.0f, 48.0f,  // primary, sprockets
    {2.14286f, 1.78571f, 1.44444f, 1.2f, 1.05263f, -1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.2f, 7.5f, 8.8f, 10.1f, 11.3f, 12.6f, 13.9f, 15.2f, 16.8f, 18.4f, 19.3f, 19.6f, 19.5f, 19.4f, 19.2f, 18.6f, 17.7f, 17.1f, 16.1f, 15.2f,
     14.1f, 13.4f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    8000.0f, 12500.0f, 13250.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@kx250f_frame.kq", "@generic_frame.shp", "@kx250f.png",
     "@kx250f_fork_upper.kq", "@generic_fork_upper.shp", "@kx250f_fork_lower.kq", "@generic_fork_lower.shp",
     "@kx250f_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@kx250f_side_plates.kq", "@kx250f_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 15
    "rmz250(2007)", "250f",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 4.24f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.703125f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.504375f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.21053f, 13.0f, 48.0f,  // primary, sprockets
    {2.15385f, 1.76471f, 1.47059f, 1.2381f, 1.09091f, -1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.5f, 8.0f, 9.5f, 11.0f, 12.5f, 14.0f, 15.6f, 16.2f, 17.3f, 18.0f, 19.0f, 19.9f, 19.9f, 19.5f, 18.7f, 18.2f, 17.5f, 17.0f, 16.3f, 15.6f,
     14.7f, 14.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    8000.0f, 12500.0f, 13250.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@rmz250_frame.kq", "@generic_frame.shp", "@rmz250.png",
     "@rmz250_fork_upper.kq", "@generic_fork_upper.shp", "@rmz250_fork_lower.kq", "@generic_fork_lower.shp",
     "@rmz250_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@rmz250_side_plates.kq", "@rmz250_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 16
    "yz250f(2007)", "250f",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 4.24f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.703125f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.504375f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.35294f, 13.0f, 48.0f,  // primary, sprockets
    {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 15.0f, 17.4f, 18.2f, 18.3f, 18.3f, 17.7f, 17.6f, 17.2f, 16.7f, 16.1f, 15.3f, 14.5f,
     13.4f, 12.7f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    8000.0f, 12500.0f, 13250.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@yz250f_frame.kq", "@generic_frame.shp", "@yz250f.png",
     "@yz250f_fork_upper.kq", "@generic_fork_upper.shp", "@yz250f_fork_lower.kq", "@generic_fork_lower.shp",
     "@yz250f_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@yz250f_side_plates.kq", "@yz250f_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 17
    "yz250f_se(2006)", "250f",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 4.24f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.703125f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.504375f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.35294f, 13.0f, 48.0f,  // primary, sprockets
    {2.14286f, 1.75f, 1.45f, 1.22727f, 1.04167f, -1.0f},
    0.00488281f, 7500.0f, 0.75f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f,
     -11.0f, -12.0f, -12.0f, -13.0f, -13.0f, -14.0f, -14.0f, -15.0f, -15.0f, -16.0f, -16.0f, -17.0f, -17.0f, -18.0f, -18.0f, -19.0f, -19.0f, -20.0f, -20.0f, -21.0f, -21.0f, -22.0f, -22.0f, -23.0f, -23.0f},  // closed throttle
    {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 15.0f, 17.4f, 18.2f, 18.3f, 18.3f, 17.7f, 17.6f, 17.2f, 16.7f, 16.1f, 15.3f, 14.5f,
     13.4f, 12.7f, 0.0f, -1.0f, -1.0f, -2.0f, -2.0f, -3.0f, -3.0f, -4.0f, -4.0f, -5.0f, -5.0f, -6.0f, -6.0f, -7.0f, -7.0f, -8.0f, -8.0f, -9.0f, -9.0f, -10.0f, -10.0f, -11.0f, -11.0f},  // open throttle
    8000.0f, 12500.0f, 13250.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@yz250f_frame.kq", "@generic_frame.shp", "@yz250f_se.png",
     "@yz250f_fork_upper.kq", "@generic_fork_upper.shp", "@yz250f_fork_lower.kq", "@generic_fork_lower.shp",
     "@yz250f_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@yz250f_side_plates.kq", "@yz250f_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 18
    "rs50cr", "50",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 3.34125f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.739688f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.541875f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.71429f, 12.0f, 55.0f,  // primary, sprockets
    {3.09091f, 2.0f, 1.5f, 1.2f, 1.04545f, 0.956522f},
    0.00119358f, 1200.0f, 1.0f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -0.5f, -0.6f, -0.7f, -0.8f, -0.9f, -1.0f, -1.125f, -1.25f, -1.375f, -1.5f, -1.665f, -1.835f, -2.0f, -2.5f, -3.0f, -3.5f, -4.0f, -4.5f, -5.0f, -5.0f, -5.5f,
     -5.5f, -6.0f, -6.0f, -6.5f, -6.5f, -7.0f, -7.0f, -7.5f, -7.5f, -8.0f, -8.0f, -8.5f, -8.5f, -9.0f, -9.0f, -9.5f, -9.5f, -10.0f, -10.0f, -10.5f, -10.5f, -11.0f, -11.0f, -11.5f, -11.5f},  // closed throttle
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.10084f, 1.90986f, 1.7507f, 2.02004f, 2.10085f, 2.31093f, 2.82301f, 3.5838f, 4.14333f, 4.31226f, 3.729f, 3.60145f, 3.77197f, 3.5623f, 2.66982f,
     1.68068f, 0.808017f, 0.0f, -0.5f, -0.5f, -1.0f, -1.0f, -1.5f, -1.5f, -2.0f, -2.0f, -2.5f, -2.5f, -3.0f, -3.0f, -3.5f, -3.5f, -4.0f, -4.0f, -4.5f, -4.5f, -5.0f, -5.0f, -5.5f, -5.5f},  // open throttle
    9400.0f, 12000.0f, 12750.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@cr125_frame.kq", "@generic_frame.shp", "@cr125.png",
     "@cr125_fork_upper.kq", "@generic_fork_upper.shp", "@cr125_fork_lower.kq", "@generic_fork_lower.shp",
     "@cr125_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@cr125_side_plates.kq", "@cr125_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 19
    "rs50kx", "50",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 3.34125f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.739688f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.541875f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.71429f, 12.0f, 55.0f,  // primary, sprockets
    {3.09091f, 2.0f, 1.5f, 1.2f, 1.04545f, 0.956522f},
    0.00119358f, 1200.0f, 1.0f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -0.5f, -0.6f, -0.7f, -0.8f, -0.9f, -1.0f, -1.125f, -1.25f, -1.375f, -1.5f, -1.665f, -1.835f, -2.0f, -2.5f, -3.0f, -3.5f, -4.0f, -4.5f, -5.0f, -5.0f, -5.5f,
     -5.5f, -6.0f, -6.0f, -6.5f, -6.5f, -7.0f, -7.0f, -7.5f, -7.5f, -8.0f, -8.0f, -8.5f, -8.5f, -9.0f, -9.0f, -9.5f, -9.5f, -10.0f, -10.0f, -10.5f, -10.5f, -11.0f, -11.0f, -11.5f, -11.5f},  // closed throttle
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.10084f, 1.90986f, 1.7507f, 2.02004f, 2.10085f, 2.31093f, 2.82301f, 3.5838f, 4.14333f, 4.31226f, 3.729f, 3.60145f, 3.77197f, 3.5623f, 2.66982f,
     1.68068f, 0.808017f, 0.0f, -0.5f, -0.5f, -1.0f, -1.0f, -1.5f, -1.5f, -2.0f, -2.0f, -2.5f, -2.5f, -3.0f, -3.0f, -3.5f, -3.5f, -4.0f, -4.0f, -4.5f, -4.5f, -5.0f, -5.0f, -5.5f, -5.5f},  // open throttle
    9400.0f, 12000.0f, 12750.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@kx125_frame.kq", "@generic_frame.shp", "@kx125.png",
     "@kx125_fork_upper.kq", "@generic_fork_upper.shp", "@kx125_fork_lower.kq", "@generic_fork_lower.shp",
     "@kx125_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@kx125_side_plates.kq", "@kx125_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 20
    "rs50rm", "50",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 3.34125f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.739688f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.541875f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.71429f, 12.0f, 55.0f,  // primary, sprockets
    {3.09091f, 2.0f, 1.5f, 1.2f, 1.04545f, 0.956522f},
    0.00119358f, 1200.0f, 1.0f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -0.5f, -0.6f, -0.7f, -0.8f, -0.9f, -1.0f, -1.125f, -1.25f, -1.375f, -1.5f, -1.665f, -1.835f, -2.0f, -2.5f, -3.0f, -3.5f, -4.0f, -4.5f, -5.0f, -5.0f, -5.5f,
     -5.5f, -6.0f, -6.0f, -6.5f, -6.5f, -7.0f, -7.0f, -7.5f, -7.5f, -8.0f, -8.0f, -8.5f, -8.5f, -9.0f, -9.0f, -9.5f, -9.5f, -10.0f, -10.0f, -10.5f, -10.5f, -11.0f, -11.0f, -11.5f, -11.5f},  // closed throttle
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.10084f, 1.90986f, 1.7507f, 2.02004f, 2.10085f, 2.31093f, 2.82301f, 3.5838f, 4.14333f, 4.31226f, 3.729f, 3.60145f, 3.77197f, 3.5623f, 2.66982f,
     1.68068f, 0.808017f, 0.0f, -0.5f, -0.5f, -1.0f, -1.0f, -1.5f, -1.5f, -2.0f, -2.0f, -2.5f, -2.5f, -3.0f, -3.0f, -3.5f, -3.5f, -4.0f, -4.0f, -4.5f, -4.5f, -5.0f, -5.0f, -5.5f, -5.5f},  // open throttle
    9400.0f, 12000.0f, 13750.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@rm125_frame.kq", "@generic_frame.shp", "@rm125.png",
     "@rm125_fork_upper.kq", "@generic_fork_upper.shp", "@rm125_fork_lower.kq", "@generic_fork_lower.shp",
     "@rm125_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@rm125_side_plates.kq", "@rm125_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
  { // 21
    "rs50yz", "50",
    {0.0f, 1.09f, 1.11f}, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f,  // front wheel
    {0.0f, 1.04f, 6.0f}, 0.75f, 0.333333f, 0.46875f, 0.5f, 0.3125f,  // rear wheel
    {0.0f, 1.98f, 3.6f}, 3.34125f, {0.833333f, 1.66667f, 1.66667f},  // frame
    {0.0f, 2.9f, 2.16f}, {0.0f, 1.34f, 4.99f}, {0.0f, 1.58f, 4.17f}, {0.0f, 1.77f, 1.59f},  // fork upper, swingarm, pivot, fork lower
    0.833333f, 3.0f, 0.739688f,  // fork width, length factor, mass
    {510.696f, 698.848f}, {0.0f, 0.0833333f}, {0.416667f, 0.25f},  // fork spring, preload, oil level
    60.0f, 30.0f, 1.0f,  // fork compression, rebound, travel
    0.541875f,  // swingarm side mass
    {2217.5f, 4031.81f}, {0.0f, 0.0275f}, 800.0f, 600.0f,  // shock
    0.55f, {0.615385f, 0.615385f},  // swingarm travel, shock leverage
    3.71429f, 12.0f, 55.0f,  // primary, sprockets
    {3.09091f, 2.0f, 1.5f, 1.2f, 1.04545f, 0.956522f},
    0.00119358f, 1200.0f, 1.0f,  // engine inertia, clutch spring, damping
    {2.0f, 2.0f, 1.0f, 0.0f, -0.5f, -0.6f, -0.7f, -0.8f, -0.9f, -1.0f, -1.125f, -1.25f, -1.375f, -1.5f, -1.665f, -1.835f, -2.0f, -2.5f, -3.0f, -3.5f, -4.0f, -4.5f, -5.0f, -5.0f, -5.5f,
     -5.5f, -6.0f, -6.0f, -6.5f, -6.5f, -7.0f, -7.0f, -7.5f, -7.5f, -8.0f, -8.0f, -8.5f, -8.5f, -9.0f, -9.0f, -9.5f, -9.5f, -10.0f, -10.0f, -10.5f, -10.5f, -11.0f, -11.0f, -11.5f, -11.5f},  // closed throttle
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.10084f, 1.90986f, 1.7507f, 2.02004f, 2.10085f, 2.31093f, 2.82301f, 3.5838f, 4.14333f, 4.31226f, 3.729f, 3.60145f, 3.77197f, 3.5623f, 2.66982f,
     1.68068f, 0.808017f, 0.0f, -0.5f, -0.5f, -1.0f, -1.0f, -1.5f, -1.5f, -2.0f, -2.0f, -2.5f, -2.5f, -3.0f, -3.0f, -3.5f, -3.5f, -4.0f, -4.0f, -4.5f, -4.5f, -5.0f, -5.0f, -5.5f, -5.5f},  // open throttle
    9400.0f, 12000.0f, 12750.0f,  // downshift, upshift, top rpm
    {0.0f, 0.0833333f, 0.0833333f}, {0.0f, 4.5f, 4.12f}, -0.666667f, 0.5f, 4.6875f,  // rider lean axis, position, lean range, mass
    {"@yz125_frame.kq", "@generic_frame.shp", "@yz125.png",
     "@yz125_fork_upper.kq", "@generic_fork_upper.shp", "@yz125_fork_lower.kq", "@generic_fork_lower.shp",
     "@yz125_swingarm.kq", "@generic_swingarm.shp", "@front_wheel.kq", "@front_wheel.shp",
     "@rear_wheel.kq", "@rear_wheel.shp", "@wheels.png", "@rider_head.kq", "@rider_head.png",
     "@rider_body.kq", "@rider_body_fp.kq", "@generic_rider.shp", "@rider_body.png",
     "@yz125_side_plates.kq", "@yz125_front_plate.kq", "@rider_plate.kq"},
    {0.0f, 0.808383f, -0.943369f},  // neck
    {{-0.556f, 0.580375f, -0.654514f}, {0.556f, 0.580375f, -0.654514f}},  // shoulders
    {{-0.269f, -0.570887f, 0.670607f}, {0.269f, -0.570887f, 0.670607f}},  // hips
    {{-1.097f, 1.145f, 0.753f}, {1.097f, 1.145f, 0.753f}},  // grips
    {{-0.6f, -0.557f, 0.584f}, {0.6f, -0.557f, 0.584f}},  // pegs
    0.9f, 1.15f, 1.328f, 1.701f, bike_skeleton_rest,
  },
};
