# Every embedded file, in the order of the resource table. The generator in
# tools/media-generator writes all of them except the fonts, which come from the system.

set(TOLVANE_FONT_FILES
    OpenSans-Bold.ttf OpenSans-Regular.ttf)

set(TOLVANE_GENERATED_MEDIA
    lock.png unlock.png
    marrowkind-logo.svg chevron-left.svg chevron-right.svg corner.svg discord.svg download.svg
    facebook.svg instagram.svg lock-solid.svg meh-blank.svg newspaper.svg settings.svg
    twitter.svg unlock-solid.svg youtube.svg
    Synthi.png Stacked_2.png Single.png Honor.png A199.png Audition.png EchoBox.png GBS.png
    GR-1.png Spacexpander.png HR-12.png HSV-1.png Meza.png off.png RA-844.png RE-200.png
    RE-201.png REV-25.png RV-1.png SR-202W.png Twin.png
    bell_off_2x.png bell_on_2x.png bypass_off_2x.png bypass_on_2x.png
    delete_off_2x.png delete_on_2x.png more_off_2x.png more_on_2x.png
    next_off_2x.png next_on_2x.png panel_off_2x.png panel_on_2x.png
    prev_off_2x.png prev_on_2x.png random_off_2x.png random_on_2x.png
    save_off_2x.png save_on_2x.png
    back_off.png back_on.png background_2x.png bg_switch_off.png bg_switch_on.png
    editbypass_off.png editbypass_on.png close_off.png close_on.png
    closebig_off.png closebig_on.png edit_off.png edit_on.png eq_large.png eq_small.png
    forward_off.png forward_on.png green_cover.png green_left.png green_right.png
    main_knob.png mainbox_switch_off.png mainbox_switch_on.png more_off.png more_on.png
    orange_knob.png orange_knob_2.png vu.png
    SuperReverb76_noise.flac A-199_noise.flac Audition_noise.flac EchoBox_noise.flac
    GBS_noise.flac GR-1_noise.flac HR-12_noise.flac HVS-1_noise.flac Meza_noise.flac
    RA-844_noise.flac RE-200_noise.flac RE-201_noise.flac REV-25_noise.flac RV-1_noise.flac
    Spacexpander_noise.flac SR-202W_noise.flac Twin_noise.flac
    Springray.wav Springray_stereo.wav Synthi.wav SuperReverb76.wav A-199.wav Audition.wav
    EchoBox.wav GBS.wav GBS_stereo.wav GR-1_stereo.wav HR-12.wav HVS-1.wav RA-844.wav
    RE-201.wav RE-201_bright.wav REV-25.wav RV-1.wav SR-202W.wav Meza.wav Spacexpander.wav
    RE-200.wav Twin.wav
    Slap1.ogg Slap2.ogg Slap3.ogg Slap4.ogg Slap5.ogg Slap6.ogg
    stereoIR.wav PreAmp.wav
    AppIcon-512.png AppIcon-1024.png)

set(TOLVANE_RESOURCE_FILES ${TOLVANE_FONT_FILES} ${TOLVANE_GENERATED_MEDIA})
